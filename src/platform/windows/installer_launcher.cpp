// Windows SDK: kernel32, shell32 (ShellExecuteExW), bcrypt through platform/random.
#include "platform/windows/installer_launcher.hpp"

// windows.h first: the shell's header builds on its definitions.
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "platform/random.hpp"

namespace dw {
namespace {

enum class InstallerKind { Exe, Msi };

// Converts UTF-8 to UTF-16 in two calls: the first only measures the length. Empty or
// unconvertible input gives an empty string.
std::wstring widen(std::string_view text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// Returns the system's message for code in UTF-8, with trailing line breaks and spaces trimmed. If
// there is no text, it gives "error " followed by the number.
std::string last_error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (n > 0 && buffer) {
        int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), nullptr, 0, nullptr,
                                       nullptr);
        text.resize(static_cast<std::size_t>(size > 0 ? size : 0));
        if (size > 0)
            WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(n), text.data(), size, nullptr,
                                nullptr);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
            text.pop_back();
    }
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocated buffer, so it must be freed with
    // LocalFree.
    if (buffer) LocalFree(buffer);
    return text.empty() ? "error " + std::to_string(code) : text;
}

// What the bytes are, from their first bytes: a program ("MZ") or a Windows Installer package
// (a compound file).
bool installer_kind(std::string_view bytes, InstallerKind& kind) {
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "MZ") {
        kind = InstallerKind::Exe;
        return true;
    }
    static constexpr char compound[] = {'\xD0', '\xCF', '\x11', '\xE0',
                                        '\xA1', '\xB1', '\x1A', '\xE1'};
    // Input shorter than the eight-byte signature cannot match and is not taken as a package.
    if (bytes.size() >= sizeof compound &&
        bytes.substr(0, sizeof compound) == std::string_view(compound, sizeof compound)) {
        kind = InstallerKind::Msi;
        return true;
    }
    return false;
}

// Versions are semantic-version text; anything else is replaced so the name stays a plain file
// name.
std::string file_safe(std::string_view version) {
    std::string out;
    for (char c : version) {
        bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  c == '.' || c == '-';
        // Every character outside digits, ASCII letters, '.' and '-' becomes '_'. For example,
        // "1.2.0+build/7" becomes "1.2.0_build_7", which keeps path separators out of the name.
        out += ok ? c : '_';
    }
    return out;
}

}  // namespace

Expected<AfterInstall, std::string> InstallerLauncher::install(const VerifiedRelease& release) {
    // Every failure message ends with this sentence.
    const std::string unchanged = " Dustwick was left as it was.";
    InstallerKind kind{};
    if (!installer_kind(release.bytes, kind))
        return fail("The downloaded update is not a Windows installer." + unchanged);

    wchar_t temp[MAX_PATH + 1] = {};
    // GetTempPathW returns 0 on failure. A result larger than MAX_PATH is the size it needed,
    // which means the buffer was too small and nothing usable was written.
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH)
        return fail("Could not find the temporary folder." + unchanged);
    // 8 random bytes give 16 hex characters for the folder's name.
    auto suffix = random_hex(8);
    if (!suffix)
        return fail("Could not name the download folder: " + suffix.error() + "." + unchanged);

    // A folder of our own, made fresh, so nothing else can have put a file where we run one.
    std::wstring folder = std::wstring(temp) + L"Dustwick-update-" + widen(*suffix);
    // CreateDirectoryW fails if the folder already exists, so only a newly made folder is used.
    if (!CreateDirectoryW(folder.c_str(), nullptr))
        return fail("Could not create the download folder: " + last_error_text(GetLastError()) +
                    "." + unchanged);
    std::wstring file = folder + L"\\Dustwick-" + widen(file_safe(release.version)) +
                        (kind == InstallerKind::Msi ? L"-setup.msi" : L"-setup.exe");

    // CREATE_NEW with no sharing means the file is new and nothing else can open it while it is
    // being written.
    HANDLE out = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        return fail("Could not save the installer: " + last_error_text(GetLastError()) + "." +
                    unchanged);
    std::string_view left = release.bytes;
    bool written = true;
    while (!left.empty() && written) {
        DWORD chunk = static_cast<DWORD>(left.size() > (1u << 30) ? (1u << 30) : left.size());
        DWORD done = 0;
        // A write that fails or writes zero bytes ends the loop, so the loop cannot spin without
        // making progress.
        written = WriteFile(out, left.data(), chunk, &done, nullptr) && done > 0;
        left.remove_prefix(done);
    }
    // The error is read at once, before later calls can replace it.
    DWORD write_error = written ? 0 : GetLastError();
    if (written && !FlushFileBuffers(out)) {
        written = false;
        write_error = GetLastError();
    }
    // The handle has to be closed before the launch, because its no-sharing mode would keep the
    // installer from opening the file.
    CloseHandle(out);
    if (!written) {
        // On a failed save the partial file and its folder are removed.
        DeleteFileW(file.c_str());
        RemoveDirectoryW(folder.c_str());
        return fail("Could not save the installer: " + last_error_text(write_error) + "." +
                    unchanged);
    }

    // A package is opened through msiexec with its path quoted, while a program runs itself with
    // its own arguments.
    std::wstring program = kind == InstallerKind::Msi ? L"msiexec.exe" : file;
    std::wstring parameters =
        kind == InstallerKind::Msi ? L"/i \"" + file + L"\" /passive" : L"/P /UPDATE";
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // SEE_MASK_NOASYNC makes the call wait until the launch is done, and SEE_MASK_FLAG_NO_UI keeps
    // the system from showing error dialogs of its own.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    // The installer starts in the fresh folder.
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        DWORD error = GetLastError();
        // If the launch fails, the saved installer and its folder are removed.
        DeleteFileW(file.c_str());
        RemoveDirectoryW(folder.c_str());
        return fail("Could not start the installer: " + last_error_text(error) + "." + unchanged);
    }
    // Success means only that the installer was started. No process handle is requested, so its
    // outcome is not awaited.
    return AfterInstall::Exit;
}

}  // namespace dw
