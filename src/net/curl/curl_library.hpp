// libcurl opened on first use instead of linked: linked, it maps some thirty libraries (TLS,
// Kerberos, LDAP, SSH, IDN...) at every start of every program, for update checks and usage
// events that come later or never.
//
//   CurlLibrary          the libcurl functions the HTTP exchange calls
//   load_curl_library    opens a library by name and resolves those functions, or says why not
//   curl_library         libcurl itself, opened once per process on first call
#pragma once

#include <curl/curl.h>

#include <string>

#include "common/result.hpp"

namespace dw {

// Only the types and constants come from the headers; every call goes through these pointers.
struct CurlLibrary {
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
    CURLU* (*url)() = nullptr;
    void (*url_cleanup)(CURLU*) = nullptr;
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int) = nullptr;
    CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int) = nullptr;
    void (*free)(void*) = nullptr;
    CURLM* (*multi_init)() = nullptr;
    CURLMcode (*multi_add_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*) = nullptr;
    CURLMcode (*multi_perform)(CURLM*, int*) = nullptr;
    CURLMsg* (*multi_info_read)(CURLM*, int*) = nullptr;
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned int, int, int*) = nullptr;
    CURLMcode (*multi_cleanup)(CURLM*) = nullptr;
};

// The library `soname` with every function resolved and set up once (curl_global_init), or a
// sentence for the user saying why the network cannot be used: a half-usable table is never
// handed out. The library stays loaded for the life of the process.
Expected<CurlLibrary, std::string> load_curl_library(const char* soname);

// "libcurl.so.4", loaded by the first caller and shared by every thread after it.
const Expected<CurlLibrary, std::string>& curl_library();

}  // namespace dw
