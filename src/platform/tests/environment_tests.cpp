#include <gtest/gtest.h>

#include "platform/fake/fake_environment.hpp"

namespace dw {
namespace {

TEST(Environment, ExpandsReferencesToSetVariablesOnly) {
    const FakeEnvironment env{{"ProgramFiles", R"(C:\Program Files)"}, {"Empty", ""}, {"Nested", "%ProgramFiles%"}};
    const std::pair<const char*, const char*> cases[] = {
        {R"(%ProgramFiles%\Acme\uninst.exe /S)", R"(C:\Program Files\Acme\uninst.exe /S)"},
        {"%ProgramFiles%%ProgramFiles%", R"(C:\Program FilesC:\Program Files)"},
        {"[%Empty%]", "[]"},
        {"%Nested%", "%ProgramFiles%"},  // values are not expanded again
        {R"(%Unset%\x)", R"(%Unset%\x)"},
        // The search goes on after an unknown name's second sign, not from it.
        {"%Unset%ProgramFiles%", "%Unset%ProgramFiles%"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"a % b %ProgramFiles", "a % b %ProgramFiles"},
        {"", ""},
    };
    for (auto [text, expanded] : cases) EXPECT_EQ(env.expand(text), expanded) << text;
}

}  // namespace
}  // namespace dw
