/*
 * Checks two text routines on names given as UTF-8 bytes. sanitize keeps well-formed text and
 * replaces ill-formed bytes, and lowercase_name lowers ASCII, Latin, Greek and Cyrillic letters
 * and also replaces invalid bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fs/lowercase.hpp"
#include "fs/utf8.hpp"

namespace {

const std::string kFffd = "\xEF\xBF\xBD";

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(Utf8Sanitize, ReplacesEachMaximalIllFormedSubpartOnce) {
    // A truncated sequence that began validly is one subpart and gets one replacement. A byte that
    // cannot continue where it stands gets its own, so overlong forms, surrogates and values above
    // the limit give one replacement per byte.
    const std::vector<TextCase> cases{
        {"plain.txt", "plain.txt"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\xFF" "b", "a" + kFffd + "b"},
        {"\xE2\x82", kFffd},                                  // truncated three-byte sequence at the end
        {"\xE2\x82x", kFffd + "x"},                           // truncated in the middle
        {"\xF0\x9F\x98", kFffd},                              // truncated four-byte sequence
        {"\xC0\xAF", kFffd + kFffd},                          // overlong lead is never valid
        {"\xE0\x80\xAF", kFffd + kFffd + kFffd},              // overlong: second byte out of range
        {"\xED\xA0\x80", kFffd + kFffd + kFffd},              // encoded surrogate
        {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
        {"\x80\x80", kFffd + kFffd},                          // lone continuation bytes
        {"\xF1\x80\x80\xE1\x80\xC2", kFffd + kFffd + kFffd},
    };
    for (const auto& c : cases) EXPECT_EQ(dw::fs::utf8::sanitize(c.input), c.expected) << c.input;
}

TEST(LowercaseName, LowerCasesAsciiLatinGreekAndCyrillic) {
    const std::vector<TextCase> cases{
        {"PHOTO.JPG", "photo.jpg"},
        {"Report.PdF", "report.pdf"},
        {"\xC3\x84\xC3\x96\xC3\x9C.TXT", "\xC3\xA4\xC3\xB6\xC3\xBC.txt"},  // ÄÖÜ
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},                        // Été
        {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x83"},          // ΣΑΣ
        {"\xD0\x96\xD0\xA3\xD0\x9A", "\xD0\xB6\xD1\x83\xD0\xBA"},          // ЖУК
        {"\xC4\xB0", "i\xCC\x87"},                                         // İ
        {"\xE2\x85\xA0", "\xE2\x85\xB0"},                                  // Roman numeral one
        {"ALREADY lower 123", "already lower 123"},
        {"X\xFF", "x" + kFffd},
    };
    for (const auto& c : cases) EXPECT_EQ(dw::fs::lowercase_name(c.input), c.expected) << c.input;
}

}  // namespace
