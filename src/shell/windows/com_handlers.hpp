// COM without a template library (mingw-w64 has none): an owning reference, and the WebView2
// completion and event handlers as small objects counting their own references.
//
//   ComRef<T>         owns one reference: released when it goes, AddRef'd when copied
//   query<T>          another interface of the same object, or an empty ComRef
//   make_handler<I>   a handler implementing interface I (whose one method is Invoke) that
//                     forwards Invoke to a function; `iid` is I's interface id, as mingw-w64
//                     cannot take it from the type
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>
#include <functional>
#include <utility>

namespace dw::winshell {

template <typename T>
class ComRef {
public:
    ComRef() = default;
    // Takes over a reference the caller already holds (as an out-parameter hands it over).
    static ComRef adopt(T* raw) {
        ComRef ref;
        ref.raw_ = raw;
        return ref;
    }
    ComRef(const ComRef& other) : raw_(other.raw_) {
        if (raw_) raw_->AddRef();
    }
    ComRef(ComRef&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    ComRef& operator=(ComRef other) noexcept {
        std::swap(raw_, other.raw_);
        return *this;
    }
    ~ComRef() { reset(); }

    void reset() {
        if (raw_) std::exchange(raw_, nullptr)->Release();
    }
    T* get() const { return raw_; }
    T* operator->() const { return raw_; }
    explicit operator bool() const { return raw_ != nullptr; }
    // For an out-parameter: whatever was held is released first.
    T** put() {
        reset();
        return &raw_;
    }

private:
    T* raw_ = nullptr;
};

template <typename T, typename From>
ComRef<T> query(From* from, const IID& iid) {
    ComRef<T> to;
    if (from) from->QueryInterface(iid, reinterpret_cast<void**>(to.put()));
    return to;
}

namespace detail {

template <typename Interface, typename Method>
class Handler;

// The interface's Invoke, whatever it takes, forwarded to `invoke`. Exceptions must not leave
// a COM call: a failing handler answers E_FAIL instead.
template <typename Interface, typename... Args>
class Handler<Interface, HRESULT (STDMETHODCALLTYPE Interface::*)(Args...)> final : public Interface {
public:
    Handler(const IID& iid, std::function<HRESULT(Args...)> invoke) : iid_(iid), invoke_(std::move(invoke)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
        try {
            return invoke_(args...);
        } catch (...) {
            return E_FAIL;
        }
    }

private:
    ~Handler() = default;
    const IID iid_;
    std::function<HRESULT(Args...)> invoke_;
    std::atomic<ULONG> references_{1};
};

}  // namespace detail

template <typename Interface, typename F>
ComRef<Interface> make_handler(const IID& iid, F invoke) {
    using H = detail::Handler<Interface, decltype(&Interface::Invoke)>;
    return ComRef<Interface>::adopt(new H(iid, std::move(invoke)));
}

}  // namespace dw::winshell
