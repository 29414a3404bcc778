// Release fixtures signed the way releases are: by Debian's minisign tool, run in the test's
// own scratch folder with a key pair made for the test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <sodium.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace dw::testing {

inline std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_all(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string to_base64(std::string_view bytes) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating zero
    return out;
}

inline std::string from_base64_text(std::string_view text) {
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not start");
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        throw std::runtime_error("not Base64");
    out.resize(length);
    return out;
}

enum class SignAs { Hashed, Legacy };

// One minisign key pair in `dir`.
class ReleaseSigner {
  public:
    ReleaseSigner(std::filesystem::path dir, std::string name)
        : dir_(std::move(dir)), name_(std::move(name)) {
        std::filesystem::create_directories(dir_);
        run(std::string(DUSTWICK_MINISIGN) + " -G -W -f -p " + tool_path(pub()) + " -s " + tool_path(key()));
    }

    // The public-key file as the build setting carries it: its Base64 text.
    std::string public_key_setting() const { return to_base64(read_all(pub())); }
    std::string public_key_file() const { return read_all(pub()); }

    // The signature file over `bytes`, as its text.
    std::string sign_file(
        std::string_view bytes, SignAs how = SignAs::Hashed,
        const std::string& trusted_comment = "timestamp:1700000000\tfile:release") const {
        auto message = dir_ / "message.bin";
        auto signature = dir_ / "message.minisig";
        write_all(message, bytes);
        run(std::string(DUSTWICK_MINISIGN) + " -S" + (how == SignAs::Legacy ? " -l" : "") + " -s " +
            tool_path(key()) + " -x " + tool_path(signature) + " -t \"" + trusted_comment + "\" -m " +
            tool_path(message));
        return read_all(signature);
    }
    // The same, as the update description carries it: Base64 of the whole file. Releases name
    // their version in the trusted comment ("version:0.2.0").
    std::string sign(std::string_view bytes, SignAs how, const std::string& trusted_comment) const {
        return to_base64(sign_file(bytes, how, trusted_comment));
    }

  private:
    std::filesystem::path pub() const { return dir_ / (name_ + ".pub"); }
    std::filesystem::path key() const { return dir_ / (name_ + ".key"); }
#ifdef _WIN32
    // The Windows tests run under Wine, which starts the build machine's minisign as the Unix
    // program it is when named by its Unix path under Z:, and hands it Unix paths.
    static std::string tool_path(const std::filesystem::path& path) {
        using UnixName = char*(__cdecl*)(const wchar_t*);
        static const auto unix_name = reinterpret_cast<UnixName>(
            reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
        if (unix_name == nullptr) return path.string();
        char* name = unix_name(path.c_str());
        if (name == nullptr) return path.string();
        std::string out(name);
        HeapFree(GetProcessHeap(), 0, name);
        return out;
    }
    // Wine starts a Unix program detached: CreateProcessW succeeds with no process handle, so
    // there is nothing to wait on and no exit code. The tool therefore runs inside the build
    // machine's shell, which writes its exit code to a file once it has ended, renamed into
    // place so it is never read half-written.
    void run(const std::string& command) const {
        const auto status = dir_ / "tool-status";
        std::filesystem::remove(status);
        const std::string pending = tool_path(dir_) + "/tool-status.part";
        const std::string script =
            command + " >/dev/null 2>&1 </dev/null; echo $? >" + pending + " && mv " + pending + " " + tool_path(status);
        std::string quoted;  // one argument of a Windows command line: quotes inside escaped
        for (char c : script) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
        std::wstring line = std::filesystem::path("Z:/bin/sh -c \"" + quoted + "\"").wstring();
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                            &process))
            throw std::runtime_error("could not run: " + command);
        if (process.hThread) CloseHandle(process.hThread);
        if (process.hProcess) CloseHandle(process.hProcess);
        for (int waited_ms = 0; !std::filesystem::exists(status); waited_ms += 20) {
            if (waited_ms > 60'000) throw std::runtime_error("no answer within a minute from: " + command);
            Sleep(20);
        }
        if (read_all(status) != "0\n") throw std::runtime_error("could not run: " + command);
    }
#else
    static std::string tool_path(const std::filesystem::path& path) { return path.string(); }
    static void run(const std::string& command) {
        std::string quiet = command + " >/dev/null 2>&1 </dev/null";
        if (std::system(quiet.c_str()) != 0) throw std::runtime_error("could not run: " + command);
    }
#endif

    std::filesystem::path dir_;
    std::string name_;
};

}  // namespace dw::testing
