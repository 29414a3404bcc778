// A small value-or-error type for module edges: GCC 12 in C++20 mode has no std::expected.
#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace dw {

// Wrapping the error lets Expected tell an error from a value even when T and E are one type, as
// with the default std::string.
template <typename E>
struct Unexpected {
    E error;
};

// The error type is decayed, so fail("text") yields Unexpected<const char*>, which the G
// constructor then turns into the std::string error.
template <typename E>
Unexpected<std::decay_t<E>> fail(E&& error) {
    return {std::forward<E>(error)};
}

// Holds either a value or an error; never both, never neither.
template <typename T, typename E = std::string>
class Expected {
public:
    Expected(const T& value) : data_(std::in_place_index<0>, value) {}
    Expected(T&& value) : data_(std::in_place_index<0>, std::move(value)) {}
    template <typename G>
    Expected(Unexpected<G> u) : data_(std::in_place_index<1>, std::move(u.error)) {}

    bool has_value() const { return data_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    // std::get throws std::bad_variant_access when the other alternative is held, so check
    // has_value() first.
    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    // On an rvalue the value is moved out, leaving the variant's alternative moved-from.
    T&& value() && { return std::get<0>(std::move(data_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    E& error() & { return std::get<1>(data_); }
    const E& error() const& { return std::get<1>(data_); }
    E&& error() && { return std::get<1>(std::move(data_)); }

private:
    std::variant<T, E> data_;
};

// With no value to hold there is no variant: on success error_ stays a default-constructed E,
// which error() then returns.
template <typename E>
class Expected<void, E> {
public:
    Expected() = default;
    template <typename G>
    Expected(Unexpected<G> u) : error_(std::move(u.error)), failed_(true) {}

    bool has_value() const { return !failed_; }
    explicit operator bool() const { return has_value(); }
    const E& error() const { return error_; }

private:
    E error_{};
    bool failed_ = false;
};

}  // namespace dw
