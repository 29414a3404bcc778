// The headers nearly every test program parses, compiled once for all of them
// (cmake/test_headers.cmake). Only headers from outside the project belong here: a test that
// needs one of ours says so itself.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>
