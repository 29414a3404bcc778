// Desktop notifications with a title and a body.
#pragma once

#include <string>

#include "common/result.hpp"

namespace dw {

class Notifier {
public:
    virtual ~Notifier() = default;
    virtual Expected<void, std::string> notify(const std::string& title, const std::string& body) = 0;
};

}  // namespace dw
