// The web context the window's view runs in, made before the toolkit starts: its network process
// (which the first web process waits for) then starts alongside the toolkit and the back end
// instead of after them.
//
//   start_page_context   an ephemeral context that serves the page, its network process starting
#pragma once

#include <webkit2/webkit2.h>

namespace dw {

// A new reference, never null. Needs no display.
WebKitWebContext* start_page_context();

}  // namespace dw
