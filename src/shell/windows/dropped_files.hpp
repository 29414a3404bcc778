// Files and folders dropped on the WebView2 window, as pure rules (tested on every system). The
// page cannot know where a dropped item lies; the view tells the window each item's path, in
// the system's UTF-16, and the page is handed them as text.
#pragma once

#include <string>
#include <vector>

namespace dw::winshell {

// The paths in order as UTF-8 (an unpaired surrogate becomes U+FFFD). An empty path, or one that
// is not absolute (a drive letter and a separator, or a \\server\share name), names nothing the
// user dropped and is left out.
std::vector<std::string> dropped_paths(const std::vector<std::u16string>& reported);

}  // namespace dw::winshell
