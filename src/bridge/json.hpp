// The JSON type of the bridge: ordered, so every record writes its keys in a fixed order.
#pragma once

#include <nlohmann/json.hpp>

namespace dw {
using Json = nlohmann::ordered_json;
}
