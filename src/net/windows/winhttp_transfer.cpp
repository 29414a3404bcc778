// The HTTP exchange through WinHTTP, the system's own HTTP library (TLS by Schannel, proxies as
// the system is set up). Synchronous calls; a watcher thread ends the exchange early on a stop
// request, a stall or the total time-out by closing the request, which makes the blocked call
// return.
#include <windows.h>

#include <winhttp.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "fs/utf16.hpp"
#include "net/http_transfer.hpp"

namespace dw {

namespace {

using Clock = std::chrono::steady_clock;

// Converts through UTF-16 code units; wchar_t is 16 bits on Windows, so each unit copies across
// unchanged.
std::wstring wide(std::string_view text) {
    const std::u16string units = dw::fs::utf16::from_utf8(text);
    return std::wstring(units.begin(), units.end());
}

// The reinterpret_cast relies on wchar_t and char16_t both being 16-bit units on Windows.
std::string narrow(const wchar_t* text, std::size_t length) {
    return dw::fs::utf16::to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

// Lowers ASCII letters only; every other byte, including those of multi-byte UTF-8 sequences, is
// kept as it is.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return text;
}

// WinHTTP's own errors (12001 and up) are worded by winhttp.dll, the others by the system.
std::string error_text(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    HMODULE module = nullptr;
    if (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST) {
        module = GetModuleHandleW(L"winhttp.dll");
        if (module != nullptr) flags |= FORMAT_MESSAGE_FROM_HMODULE;
    }
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // `buffer`, hence the cast of &buffer; LocalFree below releases it, and trailing line breaks
    // and spaces are trimmed after.
    const DWORD length = FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 && buffer != nullptr ? narrow(buffer, length) : std::string();
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // When no text could be found, the number itself is given, e.g. "WinHTTP error 12345".
    return text.empty() ? "WinHTTP error " + std::to_string(code) : text;
}

// Owns one WinHTTP handle and closes it when destroyed; copying is deleted so no handle is closed
// twice. In perform_transfer the connection is declared after the session, so it is closed first.
struct InternetHandle {
    HINTERNET handle = nullptr;
    InternetHandle() = default;
    explicit InternetHandle(HINTERNET h) : handle(h) {}
    ~InternetHandle() {
        if (handle != nullptr) WinHttpCloseHandle(handle);
    }
    InternetHandle(const InternetHandle&) = delete;
    InternetHandle& operator=(const InternetHandle&) = delete;
};

// The parts of an address as WinHTTP splits it, kept wide for the WinHTTP calls that take them.
struct CrackedAddress {
    std::wstring scheme;
    std::wstring host;
    std::wstring path;  // path and query
    INTERNET_PORT port = 0;
    bool secure = false;
    bool has_user = false;
};

std::optional<CrackedAddress> crack(const std::string& url) {
    const std::wstring text = wide(url);
    if (text.empty()) return std::nullopt;
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A non-zero length with a null pointer makes WinHttpCrackUrl point each part into `text`
    // instead of copying it, so `text` must stay alive until the assign calls below.
    parts.dwSchemeLength = static_cast<DWORD>(-1);
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUserNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(text.c_str(), static_cast<DWORD>(text.size()), 0, &parts)) return std::nullopt;
    // Rejected when no host was found, since WinHttpConnect needs one.
    if (parts.dwHostNameLength == 0) return std::nullopt;
    CrackedAddress out;
    out.scheme.assign(parts.lpszScheme, parts.dwSchemeLength);
    out.host.assign(parts.lpszHostName, parts.dwHostNameLength);
    out.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The query is joined to the path because WinHttpOpenRequest takes both as one object name.
    out.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (out.path.empty()) out.path = L"/";
    out.port = parts.nPort;
    out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    out.has_user = parts.dwUserNameLength > 0;
    return out;
}

// Ends the exchange from outside the blocked call: the request handle closed once, by whoever
// comes first.
class Watch {
public:
    // The thread starts only when there is a stop source or a limit to enforce; otherwise the
    // watch only closes the handle in its destructor.
    Watch(const TransferRequest& request, HINTERNET handle) : request_(request), handle_(handle) {
        if (request.stop != nullptr || request.abandon || request.stall_timeout.count() > 0 ||
            request.total_timeout.count() > 0) {
            thread_ = std::thread([this] { run(); });
        }
    }
    // done_ is set under the lock and the thread woken so it leaves its loop before the join;
    // close then closes the handle if the thread did not. close_locked clears handle_, so the
    // handle is closed at most once.
    ~Watch() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        close();
    }

    // Called after the response headers arrive and after each non-empty read; it resets the stall
    // clock.
    void progressed() {
        std::lock_guard lock(mutex_);
        last_progress_ = Clock::now();
    }

    // Why the watch ended the exchange, Completed when it did not.
    TransferEnd why() {
        std::lock_guard lock(mutex_);
        return why_;
    }

private:
    // Polls every 50 ms when an abandon callback must be asked, otherwise every 100 ms, so a limit
    // is noticed within about that delay. Stop comes first, then stall, then total time. Closing
    // the handle makes the WinHTTP call blocked in perform_transfer fail, and ended_by then reads
    // why_.
    void run() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            wake_.wait_for(lock, std::chrono::milliseconds(request_.abandon ? 50 : 100));
            if (done_) break;
            const auto now = Clock::now();
            TransferEnd why = TransferEnd::Completed;
            if ((request_.stop != nullptr && request_.stop->load()) || (request_.abandon && request_.abandon())) {
                why = TransferEnd::StopRequested;
            } else if (request_.stall_timeout.count() > 0 && now - last_progress_ > request_.stall_timeout) {
                why = TransferEnd::Stalled;
            } else if (request_.total_timeout.count() > 0 && now - started_ > request_.total_timeout) {
                // A total time-out is reported as Failed; ended_by gives it WinHTTP's time-out
                // text.
                why = TransferEnd::Failed;
            }
            if (why != TransferEnd::Completed) {
                why_ = why;
                close_locked();
                break;
            }
        }
    }

    void close() {
        std::lock_guard lock(mutex_);
        close_locked();
    }
    void close_locked() {
        if (handle_ != nullptr) WinHttpCloseHandle(handle_);
        handle_ = nullptr;
    }

    // Held by reference: the TransferRequest must outlive the Watch, as it does in
    // perform_transfer.
    const TransferRequest& request_;
    HINTERNET handle_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    TransferEnd why_ = TransferEnd::Completed;
    // Both times are taken when the Watch is built, just after the request opens, so the stall
    // limit also covers sending and waiting for the headers.
    const Clock::time_point started_ = Clock::now();
    Clock::time_point last_progress_ = Clock::now();
    std::thread thread_;
};

// Clamps to 0..0x7FFFFFFF so the later casts to int stay positive; e.g. 3,000,000,000 ms becomes
// 2,147,483,647, and zero or negative means no value given.
DWORD milliseconds(std::chrono::milliseconds value) {
    return value.count() <= 0 ? 0 : static_cast<DWORD>(value.count() > 0x7FFFFFFF ? 0x7FFFFFFF : value.count());
}

// The watch's reason wins, because its closing of the handle is what made the call fail; otherwise
// a library time-out while a stall limit is set counts as a stall, and any other error is Failed
// with the system's text.
TransferResult ended_by(Watch& watch, const TransferRequest& request, DWORD error) {
    const TransferEnd why = watch.why();
    if (why == TransferEnd::StopRequested || why == TransferEnd::Stalled) return {why, {}};
    if (why == TransferEnd::Failed) return {TransferEnd::Failed, error_text(ERROR_WINHTTP_TIMEOUT)};
    // The library's own receive time-out is set to the stall limit. Some WinHTTP builds (Wine's)
    // pass the socket's own time-out code up instead of theirs: the same stall.
    constexpr DWORD kSocketTimedOut = 10060;  // WSAETIMEDOUT, without winsock2.h for one number
    if ((error == ERROR_WINHTTP_TIMEOUT || error == kSocketTimedOut) && request.stall_timeout.count() > 0)
        return {TransferEnd::Stalled, {}};
    return {TransferEnd::Failed, error_text(error)};
}

}  // namespace

std::optional<AddressParts> split_address(const std::string& url) {
    auto cracked = crack(url);
    if (!cracked) return std::nullopt;
    AddressParts parts;
    // Lower-cased so callers can compare scheme and host as AddressParts promises.
    parts.scheme = lower(narrow(cracked->scheme.data(), cracked->scheme.size()));
    parts.host = lower(narrow(cracked->host.data(), cracked->host.size()));
    // An IPv6 literal is named as in the address, in brackets.
    if (parts.host.find(':') != std::string::npos && parts.host.front() != '[') parts.host = "[" + parts.host + "]";
    parts.has_user = cracked->has_user;
    return parts;
}

// WinHTTP is part of every Windows.
std::optional<std::string> transfer_unavailable() { return std::nullopt; }

TransferResult perform_transfer(const TransferRequest& request, TransferReceiver& receiver) {
    auto address = crack(request.url);
    // Anything crack rejects, and any scheme other than http or https, fails before a session is
    // opened.
    if (!address || (address->scheme != L"http" && address->scheme != L"https")) {
        return {TransferEnd::Failed, "not a web address: " + request.url};
    }
    // The system's proxy settings where the system can apply them (Windows 8.1 and later).
    InternetHandle session(WinHttpOpen(L"Dustwick", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, 0));
    // When the first open fails, the session is opened again with the default proxy setting.
    if (session.handle == nullptr) {
        session.handle = WinHttpOpen(L"Dustwick", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                     WINHTTP_NO_PROXY_BYPASS, 0);
    }
    if (session.handle == nullptr) return {TransferEnd::Failed, error_text(GetLastError())};
    // No connect limit means 60 seconds; the same value limits name resolution and connecting.
    const DWORD connect = milliseconds(request.connect_timeout) ? milliseconds(request.connect_timeout) : 60000;
    // Sending and receiving wait as long as a stall may last (or the whole exchange, when that is
    // the only limit); the watch ends the exchange for the rest.
    DWORD receive = milliseconds(request.stall_timeout);
    // E.g. no stall limit and a total of 10,000 ms gives a 10,000 ms receive limit; with neither
    // set it is 30,000 ms.
    if (receive == 0) receive = milliseconds(request.total_timeout);
    if (receive == 0) receive = 30000;
    WinHttpSetTimeouts(session.handle, static_cast<int>(connect), static_cast<int>(connect), static_cast<int>(receive),
                       static_cast<int>(receive));

    InternetHandle connection(WinHttpConnect(session.handle, address->host.c_str(), address->port, 0));
    if (connection.handle == nullptr) return {TransferEnd::Failed, error_text(GetLastError())};
    const std::wstring method = wide(request.method);
    HINTERNET handle = WinHttpOpenRequest(connection.handle, method.c_str(), address->path.c_str(), nullptr,
                                          WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                          address->secure ? WINHTTP_FLAG_SECURE : 0);
    if (handle == nullptr) return {TransferEnd::Failed, error_text(GetLastError())};
    // Built only after the null check; from here every return passes through the Watch's
    // destructor, which closes the handle.
    Watch watch(request, handle);  // owns the request handle from here

    // Redirects: none, or only while they stay on HTTPS (an exchange that starts on plain HTTP,
    // which only reaches this machine, follows none).
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    if (request.redirects == Redirects::HttpsOnly && address->secure) {
        policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
        DWORD most = 5;
        WinHttpSetOption(handle, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &most, sizeof most);
    }
    WinHttpSetOption(handle, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);

    std::wstring headers;
    // Each header ends in CRLF; the length -1 passed below tells WinHTTP the string ends at its
    // terminating null.
    for (const auto& h : request.headers) headers += wide(h) + L"\r\n";
    // The body size is passed as both the data length and the total length, so the whole body goes
    // out in this one call.
    const DWORD body_size = static_cast<DWORD>(request.body.size());
    if (!WinHttpSendRequest(handle, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                            headers.empty() ? 0 : static_cast<DWORD>(-1),
                            body_size ? const_cast<char*>(request.body.data()) : WINHTTP_NO_REQUEST_DATA, body_size,
                            body_size, 0) ||
        !WinHttpReceiveResponse(handle, nullptr)) {
        return ended_by(watch, request, GetLastError());
    }
    // The response headers arrived: that counts as progress for the stall clock.
    watch.progressed();

    DWORD status = 0;
    DWORD size = sizeof status;
    // WINHTTP_QUERY_FLAG_NUMBER makes WinHTTP write the status as a number into `status`.
    if (!WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                             &status, &size, WINHTTP_NO_HEADER_INDEX)) {
        return ended_by(watch, request, GetLastError());
    }
    std::optional<std::uint64_t> length;
    // Content-Length is read as text; `size` is the buffer's size in bytes. If the query fails or
    // the text is not wholly digits ("1234" gives 1234, "12x" gives nothing), the length stays
    // unknown.
    wchar_t length_text[32] = {};
    size = sizeof length_text;
    if (WinHttpQueryHeaders(handle, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, length_text, &size,
                            WINHTTP_NO_HEADER_INDEX)) {
        wchar_t* end = nullptr;
        const unsigned long long value = wcstoull(length_text, &end, 10);
        if (end != length_text && *end == L'\0') length = value;
    }
    // The receiver chose to stop, so the watch's reason is not asked.
    if (!receiver.start(static_cast<long>(status), length)) return {TransferEnd::ReceiverStopped, {}};

    std::vector<char> buffer(64 * 1024);
    for (;;) {
        DWORD got = 0;
        if (!WinHttpReadData(handle, buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
            return ended_by(watch, request, GetLastError());
        }
        // A read of zero bytes means the body is complete.
        if (got == 0) break;
        watch.progressed();
        if (!receiver.piece(std::string_view(buffer.data(), got))) return {TransferEnd::ReceiverStopped, {}};
    }
    // A limit may fire after the last successful read; its reason then replaces the completed
    // ending.
    if (const TransferEnd why = watch.why(); why != TransferEnd::Completed) return ended_by(watch, request, 0);
    return {TransferEnd::Completed, {}};
}

}  // namespace dw
