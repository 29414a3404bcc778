// The page served to the view from the program itself, through the "dustwick:" URI scheme.
#pragma once

#include <webkit2/webkit2.h>

namespace dw {

inline constexpr const char* kPageScheme = "dustwick";
inline constexpr const char* kPageAddress = "dustwick://app/index.html";

// Serves the stored page files under `kPageScheme` and makes that scheme a secure origin that
// may load module scripts. Call before the first view of `context` loads anything.
void register_page_scheme(WebKitWebContext* context);

// Whether `uri` is one of the page's own addresses.
bool is_page_uri(const char* uri);

}  // namespace dw
