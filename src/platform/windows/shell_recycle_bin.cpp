/*
 * Moves one path to the Recycle Bin. The path is made absolute and stripped of its extended
 * prefix, the calling thread joins a COM apartment, and the file-operation object is tried first.
 * Only when that attempt reports E_NOTIMPL does the work go to SHFileOperationW, with the same
 * flags and the same path. A real failure or a cancellation from the first attempt is returned as
 * it is, without the fallback.
 */
#include "platform/windows/shell_recycle_bin.hpp"

#include <windows.h>

#include <shellapi.h>
#include <shobjidl.h>

#include <string>

#include "fs/windows/native_path.hpp"
#include "fs/windows/path_rules.hpp"
#include "fs/windows/system_error.hpp"
#include "platform/windows/com_apartment.hpp"

namespace dw {

namespace {

// Releases the held interface when it leaves scope, so every early return below drops its
// references. Locals are destroyed in reverse order, so the item is released before the operation.
template <typename T>
struct Released {
    T* object = nullptr;
    ~Released() {
        if (object != nullptr) object->Release();
    }
};

// NotImplemented is kept apart from Failed because it alone sends the caller to the older API.
enum class Outcome { Done, NotImplemented, Failed };

// The HRESULT's bits are passed on unchanged as the code whose system text is looked up.
std::string hresult_text(HRESULT result) {
    return dw::fs::windows_impl::system_text(static_cast<DWORD>(result));
}

// Each step runs only while every earlier one succeeded, so the first failing HRESULT is the one
// reported in `message`.
Outcome through_file_operation(const std::wstring& path, std::string& message) {
    Released<IFileOperation> operation;
    HRESULT result = CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&operation.object));
    // Checked straight after creation and after each later call, because any of them may be the
    // one that is not implemented.
    if (result == E_NOTIMPL) return Outcome::NotImplemented;
    if (SUCCEEDED(result)) result = operation.object->SetOperationFlags(kRecycleFlags);
    if (result == E_NOTIMPL) return Outcome::NotImplemented;
    Released<IShellItem> item;
    if (SUCCEEDED(result)) result = SHCreateItemFromParsingName(path.c_str(), nullptr, IID_PPV_ARGS(&item.object));
    if (SUCCEEDED(result)) result = operation.object->DeleteItem(item.object, nullptr);
    // This check also catches an E_NOTIMPL from creating the shell item, since a failure there
    // skips DeleteItem and leaves `result` as it was.
    if (result == E_NOTIMPL) return Outcome::NotImplemented;
    if (SUCCEEDED(result)) result = operation.object->PerformOperations();
    if (result == E_NOTIMPL) return Outcome::NotImplemented;
    // A successful run can still have been aborted, for example through the shell's nuke warning,
    // so the aborted flag is read and checked as well.
    BOOL aborted = FALSE;
    if (SUCCEEDED(result)) result = operation.object->GetAnyOperationsAborted(&aborted);
    if (FAILED(result)) {
        message = hresult_text(result);
        return Outcome::Failed;
    }
    if (aborted) {
        message = "The Recycle Bin operation was cancelled.";
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// Takes the same path and flags through the older call; a non-zero return becomes its system text
// and an aborted operation becomes a failure.
Expected<void, std::string> through_sh_file_operation(const std::wstring& path) {
    std::wstring from = path;
    from.push_back(L'\0');  // the list of paths ends with an empty one
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = static_cast<FILEOP_FLAGS>(kRecycleFlags);
    const int result = SHFileOperationW(&operation);
    if (result != 0) return fail(dw::fs::windows_impl::system_text(static_cast<DWORD>(result)));
    if (operation.fAnyOperationsAborted) return fail(std::string("The Recycle Bin operation was cancelled."));
    return {};
}

}  // namespace

// Fails before any COM work when the full path cannot be resolved.
Expected<void, std::string> ShellRecycleBin::move_to_trash(const std::filesystem::path& path) {
    auto full = dw::fs::windows_impl::full_path(path);
    if (!full) return fail(dw::fs::windows_impl::system_text(full.error()));
    // The shell's items and operations take ordinary paths, not the "\\?\" form.
    const std::wstring shell_path = dw::fs::windows_impl::as_wide(
        dw::fs::windows_rules::without_extended_prefix(dw::fs::windows_impl::as_u16(*full)));
    // Both the file-operation object and its items are COM objects, so the thread must be in an
    // apartment before the first attempt.
    if (!enter_thread_apartment()) return fail(std::string("The shell's file operations are not available."));
    std::string message;
    // Done and Failed return at once. Only NotImplemented falls through to the fallback below.
    switch (through_file_operation(shell_path, message)) {
        case Outcome::Done: return {};
        case Outcome::Failed: return fail(std::move(message));
        case Outcome::NotImplemented: break;
    }
    return through_sh_file_operation(shell_path);
}

}  // namespace dw
