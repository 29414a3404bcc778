#include "shell/gtk/page_context.hpp"

#include "shell/gtk/page_scheme.hpp"

namespace dw {

WebKitWebContext* start_page_context() {
    // Nothing of the page is kept on disk: it needs no cookies, storage or cache between runs.
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_page_scheme(context);
    // The context starts its network process on the first request that needs it, which would be
    // the page's load. A lookup of this machine's own name is the cheapest such request: it is
    // answered from the hosts file and sends nothing anywhere.
    webkit_web_context_prefetch_dns(context, "localhost");
    return context;
}

}  // namespace dw
