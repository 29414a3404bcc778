// The error dialog for a machine where the page cannot be shown at all: no WebView2 runtime, and
// neither Edge nor the default browser would open the page. Title "Error", the error icon, one
// OK button, and a link to the runtime's download page that opens in the default browser.
// Returns when the user has closed it.
#pragma once

#include "platform/link_opener.hpp"

namespace dw::winshell {

// The resource id of the manifest that asks for the common controls' version 6, the first with
// the task dialog and its links. Not id 1, which the system would apply to the whole program.
inline constexpr int kCommonControlsManifest = 101;

void show_runtime_missing_dialog(LinkOpener& links);

}  // namespace dw::winshell
