// The freedesktop Trash through GIO.
#pragma once

#include "platform/recycle_bin.hpp"

namespace dw {

class GioRecycleBin final : public RecycleBin {
public:
    Expected<void, std::string> move_to_trash(const std::filesystem::path& path) override;
};

}  // namespace dw
