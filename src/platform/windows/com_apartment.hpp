// COM for the calling thread, as the shell's interfaces need it: a single-threaded apartment.
//
//   ScopedComApartment   entered for one call and left afterwards (ShellExecuteExW)
//   enter_thread_apartment  entered on first use and kept until the thread ends (IFileOperation)
#pragma once

#include <windows.h>

#include <objbase.h>

namespace dw {

class ScopedComApartment {
public:
    ScopedComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ScopedComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ScopedComApartment(const ScopedComApartment&) = delete;
    ScopedComApartment& operator=(const ScopedComApartment&) = delete;

private:
    HRESULT result_;
};

// True when the thread is in an apartment COM objects can be used from (its own, or one the
// thread had entered already, of either kind).
bool enter_thread_apartment();

}  // namespace dw
