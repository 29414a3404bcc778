// The UI thread of the desktop window: jobs run on the GTK main loop, one at a time, in order.
#pragma once

#include "bridge/task_pool.hpp"

namespace dw {

class GtkUiDispatcher final : public UiDispatcher {
public:
    // Safe from any thread. A job posted from the UI thread itself is queued too, never run
    // inside the caller, so jobs never nest. Jobs still queued when the loop has ended are
    // never run.
    void post(Job job) override;
};

}  // namespace dw
