/*
 * Shows the shell's file dialog set to pick existing file-system folders. It returns the chosen
 * path as text, an empty optional when the user cancels, or an error text.
 */
#include "platform/windows/shell_folder_dialog.hpp"

#include <windows.h>

#include <shobjidl.h>

#include <filesystem>

#include "fs/path_text.hpp"
#include "fs/windows/system_error.hpp"
#include "platform/windows/com_apartment.hpp"

namespace dw {

namespace {

// Releases the held COM object when it goes out of scope, so each early return below frees what
// was created.
template <typename T>
struct Released {
    T* object = nullptr;
    ~Released() {
        if (object != nullptr) object->Release();
    }
};

// The HRESULT is passed to system_text as its raw 32-bit value.
std::string could_not_open(HRESULT result) {
    return "The folder dialog could not be opened: " +
           dw::fs::windows_impl::system_text(static_cast<DWORD>(result));
}

}  // namespace

Expected<std::optional<std::string>, std::string> ShellFolderDialog::choose_folder(void* owner) {
    if (!enter_thread_apartment()) return fail(std::string("The folder dialog could not be opened: COM is not available."));
    Released<IFileOpenDialog> dialog;
    HRESULT result =
        CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog.object));
    if (FAILED(result)) return fail(could_not_open(result));
    FILEOPENDIALOGOPTIONS options = 0;
    result = dialog.object->GetOptions(&options);
    // Only folders of the file system: a library or "This PC" has no path to scan.
    if (SUCCEEDED(result))
        result = dialog.object->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                                           FOS_NOCHANGEDIR);
    if (SUCCEEDED(result)) result = dialog.object->SetTitle(L"Choose a folder");
    if (FAILED(result)) return fail(could_not_open(result));

    result = dialog.object->Show(static_cast<HWND>(owner));
    // Cancelling is an answer, not a failure: it gives an empty optional.
    if (result == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::optional<std::string>();
    if (FAILED(result)) return fail(could_not_open(result));

    Released<IShellItem> item;
    result = dialog.object->GetResult(&item.object);
    PWSTR path = nullptr;
    if (SUCCEEDED(result)) result = item.object->GetDisplayName(SIGDN_FILESYSPATH, &path);
    if (FAILED(result)) {
        return fail("The chosen folder could not be read: " +
                    dw::fs::windows_impl::system_text(static_cast<DWORD>(result)));
    }
    // The text is copied before the string the shell allocated is freed.
    std::string text = fs::path_to_text(std::filesystem::path(path));
    CoTaskMemFree(path);
    return std::optional<std::string>(std::move(text));
}

}  // namespace dw
