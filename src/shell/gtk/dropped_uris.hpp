// Dropped items arrive as a URI list; the page wants local paths as text.
#pragma once

#include <string>
#include <vector>

namespace dw {

// The local paths named by `uris`, in order, as UTF-8 text (bytes that are not UTF-8 become
// U+FFFD). URIs that do not name a file on this machine are left out.
std::vector<std::string> local_paths_from_uris(const std::vector<std::string>& uris);

}  // namespace dw
