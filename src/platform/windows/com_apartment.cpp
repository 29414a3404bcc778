#include "platform/windows/com_apartment.hpp"

namespace dw {

namespace {

struct ThreadApartment {
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ~ThreadApartment() {
        if (SUCCEEDED(result)) CoUninitialize();
    }
};

}  // namespace

bool enter_thread_apartment() {
    thread_local const ThreadApartment apartment;
    // RPC_E_CHANGED_MODE: the thread is in a multi-threaded apartment already, where the shell's
    // objects work as well.
    return SUCCEEDED(apartment.result) || apartment.result == RPC_E_CHANGED_MODE;
}

}  // namespace dw
