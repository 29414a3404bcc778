/*
 * Loads a libcurl-compatible shared library by name and fills a CurlLibrary table by resolving
 * each function the HTTP exchange calls, then runs curl_global_init; the result is either the
 * whole table or one sentence for the user naming what went wrong. curl_library wraps this for
 * "libcurl.so.4" in a function-local static, so the first caller does the loading and the one
 * global set-up, and every later caller, on any thread, gets that same outcome, failure included.
 */
#include "net/curl/curl_library.hpp"

#include "common/opened_library.hpp"

namespace dw {

Expected<CurlLibrary, std::string> load_curl_library(const char* soname) {
    const std::string unusable = "Cannot reach the network: the HTTP library ";
    OpenedLibrary opened = open_library(soname);
    if (!opened.handle) return fail(unusable + "could not be loaded (" + opened.error + ").");
    CurlLibrary c;
    void* h = opened.handle;
    // The newest function called here is curl_multi_poll (7.66); the options need 7.85.
    const char* missing = nullptr;
    // Only the first missing name is kept: once one lookup fails, the rest are skipped, so the
    // message names exactly one function, the first in the order below.
    auto need = [&](const char* name, auto*& slot) {
        if (!missing && !resolve(h, name, slot)) missing = name;
    };
    need("curl_global_init", c.global_init);
    need("curl_easy_init", c.easy_init);
    need("curl_easy_cleanup", c.easy_cleanup);
    need("curl_easy_setopt", c.easy_setopt);
    need("curl_easy_getinfo", c.easy_getinfo);
    need("curl_easy_perform", c.easy_perform);
    need("curl_easy_strerror", c.easy_strerror);
    need("curl_slist_append", c.slist_append);
    need("curl_slist_free_all", c.slist_free_all);
    need("curl_url", c.url);
    need("curl_url_cleanup", c.url_cleanup);
    need("curl_url_set", c.url_set);
    need("curl_url_get", c.url_get);
    need("curl_free", c.free);
    need("curl_multi_init", c.multi_init);
    need("curl_multi_add_handle", c.multi_add_handle);
    need("curl_multi_remove_handle", c.multi_remove_handle);
    need("curl_multi_perform", c.multi_perform);
    need("curl_multi_info_read", c.multi_info_read);
    need("curl_multi_poll", c.multi_poll);
    need("curl_multi_cleanup", c.multi_cleanup);
    // A single unresolved function rejects the whole library, so callers never hold a table with
    // null pointers in it.
    if (missing) return fail(unusable + soname + " is too old or not libcurl (it lacks " + missing + ").");
    // Set-up is process-wide and not thread-safe: done here, where the loading is already once.
    if (c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return fail(unusable + soname + " did not start.");
    return c;
}

// A failed load is cached like a successful one: later calls return the same error sentence
// without trying to open the library again.
const Expected<CurlLibrary, std::string>& curl_library() {
    // A function-local static is initialised exactly once even when threads race to it.
    static const Expected<CurlLibrary, std::string> library = load_curl_library("libcurl.so.4");
    return library;
}

}  // namespace dw
