// The pure readers of the update formats: semantic versions, minisign keys and signatures (on
// fixtures signed by the minisign tool), the version a signature names, and the update
// description.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "release_signer.hpp"
#include "testing/temp_tree.hpp"
#include "update/minisign.hpp"
#include "update/semver.hpp"
#include "update/update_description.hpp"
#include "update/updater.hpp"

namespace dw {
namespace {

using dw::testing::ReleaseSigner;
using dw::testing::SignAs;

// Each good text must parse and each bad one must not. "18446744073709551615.0.0" is the largest
// 64-bit value, which parse_number's overflow check still admits. "1.0.0-x-y-z.--" passes because
// only the first '-' splits the core from the pre-release, and later dashes are identifier
// characters.
TEST(SemVer, ReadsOnlyStrictVersions) {
    for (const char* good : {"0.1.8", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7",
                             "1.0.0-x.7.z.92", "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85",
                             "1.0.0-x-y-z.--", "18446744073709551615.0.0"})
        EXPECT_TRUE(parse_semver(good)) << good;
    // The bad texts cover each refusal in parse_semver. They include too few or too many core
    // parts, a leading 'v' or a space, and a leading zero in a core number or in the numeric
    // identifier "01". Also refused: an empty identifier after '-' or '+' or between dots, and a
    // character outside letters, digits and '-', here '_' or non-ASCII bytes. A second '+' stays
    // in the build "a+b" and fails the identifier check. "-1.2.3" leaves an empty core, one part
    // instead of three. The last number is one past the 64-bit maximum.
    for (const char* bad : {"",
                            "1",
                            "1.2",
                            "1.2.3.4",
                            "v1.2.3",
                            " 1.2.3",
                            "1.2.3 ",
                            "01.2.3",
                            "1.02.3",
                            "1.2.03",
                            "1.2.3-",
                            "1.2.3-01",
                            "1.2.3-a..b",
                            "1.2.3+",
                            "1.2.3+a+b",
                            "1.2.3-a_b",
                            "-1.2.3",
                            "18446744073709551616.0.0",
                            "1.2.3-\xc3\xa9",
                            "1..3"})
        EXPECT_FALSE(parse_semver(bad)) << bad;
}

// A chain of versions, each ranked just below the next. "alpha" < "alpha.1" because an equal
// prefix with fewer identifiers ranks lower. "beta.2" < "beta.11" because numeric identifiers
// compare by value. "rc.1" < "0.1.8" because the plain release outranks its pre-releases.
TEST(SemVer, OrdersByPrecedence) {
    // Each is lower than the next.
    const std::vector<std::string> chain = {"0.1.7",         "0.1.8-alpha",
                                            "0.1.8-alpha.1", "0.1.8-alpha.beta",
                                            "0.1.8-beta",    "0.1.8-beta.2",
                                            "0.1.8-beta.11", "0.1.8-rc.1",
                                            "0.1.8",         "0.1.9",
                                            "0.2.0",         "1.0.0",
                                            "10.0.0",        "18446744073709551615.0.0"};
    // Only neighbouring pairs are compared, in both directions, so each step checks both the less
    // and the greater result of compare_semver.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        auto a = parse_semver(chain[i]), b = parse_semver(chain[i + 1]);
        // ASSERT ends the test before a failed parse would be dereferenced below.
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(compare_semver(*a, *b) < 0) << chain[i] << " < " << chain[i + 1];
        EXPECT_TRUE(compare_semver(*b, *a) > 0) << chain[i + 1] << " > " << chain[i];
    }
    // Numeric identifiers compare by value whatever their length; build metadata is ignored.
    EXPECT_TRUE(compare_semver(*parse_semver("1.0.0-99999999999999999999"),
                               *parse_semver("1.0.0-100000000000000000000")) < 0);
    // A numeric identifier ranks below any alphanumeric one, even though the digit '2' and the
    // letter 'a' are unrelated as text.
    EXPECT_TRUE(compare_semver(*parse_semver("1.0.0-2"), *parse_semver("1.0.0-a")) < 0);
    // The two versions differ only in build metadata, which compare_semver never reads, so they
    // compare equal.
    EXPECT_TRUE(compare_semver(*parse_semver("1.0.0+build.1"), *parse_semver("1.0.0+build.2")) ==
                0);
}

// Key pairs shared by every test in the suite, made once, because each ReleaseSigner runs the
// external minisign tool to generate its pair. "release" signs the fixtures, and "other" is a
// second, unrelated key.
class Minisign : public ::testing::Test {
  protected:
    // Runs once before the first Minisign test. Both signers keep their key files in the one
    // scratch tree.
    static void SetUpTestSuite() {
        dir_ = new dw::testing::TempTree();
        release_ = new ReleaseSigner(dir_->root(), "release");
        other_ = new ReleaseSigner(dir_->root(), "other");
    }
    // Deletes in reverse order of creation, so the signers go before the tree that holds their
    // files.
    static void TearDownTestSuite() {
        delete other_;
        delete release_;
        delete dir_;
    }
    // Reads the key through the Base64 setting form, the form the build carries, rather than the
    // file form.
    static MinisignPublicKey key(const ReleaseSigner& s) {
        return read_public_key_setting(s.public_key_setting()).value();
    }
    // Reads a signature in its four-line text form.
    static MinisignSignature signature(const std::string& file) {
        return read_signature_file(file).value();
    }

    // Static so the objects outlive each test. They are heap-allocated and created in
    // SetUpTestSuite rather than at static initialisation.
    static inline dw::testing::TempTree* dir_ = nullptr;
    static inline ReleaseSigner* release_ = nullptr;
    static inline ReleaseSigner* other_ = nullptr;
};

// Both the pre-hashed and the legacy algorithm must verify the untouched bytes. Each must refuse a
// changed byte, an added byte, a changed trusted comment and a different key.
TEST_F(Minisign, VerifiesBothAlgorithmsAndRefusesAnyChange) {
    const std::string installer = "MZ pretend installer \x01\x02\x03";
    for (SignAs how : {SignAs::Hashed, SignAs::Legacy}) {
        // Labels any failure inside the loop with the algorithm in use.
        SCOPED_TRACE(how == SignAs::Hashed ? "pre-hashed" : "legacy");
        auto sig = signature(release_->sign_file(installer, how));
        EXPECT_EQ(sig.algorithm, how == SignAs::Hashed ? MinisignAlgorithm::Ed25519Hashed
                                                       : MinisignAlgorithm::Ed25519);
        // The default trusted comment of sign_file comes back exactly, with its tab kept.
        EXPECT_EQ(sig.trusted_comment, "timestamp:1700000000\tfile:release");
        EXPECT_TRUE(verify_minisign(key(*release_), sig, installer));

        std::string tampered = installer;
        // Flips the case bit of the fourth byte, 'p' to 'P', a one-bit change to the message.
        tampered[3] ^= 0x20;
        // Changed or lengthened bytes give only the bare mismatch text, with nothing appended.
        EXPECT_EQ(verify_minisign(key(*release_), sig, tampered).error(), kSignatureMismatch);
        EXPECT_EQ(verify_minisign(key(*release_), sig, installer + "x").error(),
                  kSignatureMismatch);

        auto altered = sig;
        // The signature over the bytes is untouched, so only the global signature can fail here.
        // Its failure adds a suffix naming the trusted comment.
        altered.trusted_comment = "timestamp:1900000000\tfile:release";
        EXPECT_EQ(
            verify_minisign(key(*release_), altered, installer).error(),
            std::string(kSignatureMismatch) + ": the trusted comment does not match its signature");

        // Another key: refused by its key id, and by the signature when the id is forged.
        auto wrong = verify_minisign(key(*other_), sig, installer);
        // The key id is compared before any signature check, and the error it gives names a
        // different key.
        EXPECT_NE(wrong.error().find("different key"), std::string::npos) << wrong.error();
        auto forged = sig;
        // With the id forged to match, the id check passes, so refusal must come from the Ed25519
        // check itself.
        forged.key_id = key(*other_).key_id;
        EXPECT_EQ(verify_minisign(key(*other_), forged, installer).error(), kSignatureMismatch);
    }
}

TEST_F(Minisign, ReadsTheSettingFormsAndLineEndings) {
    std::string pub = release_->public_key_file();
    // The comment names the key id without leading zeros, so the setting is up to 152 characters.
    EXPECT_LE(release_->public_key_setting().size(), 152u);
    // Leading spaces and a trailing newline around the setting are tolerated.
    auto from_setting = read_public_key_setting("  " + release_->public_key_setting() + "\n");
    auto from_file = read_public_key_file(pub);
    ASSERT_TRUE(from_setting && from_file);
    // Both forms must yield the same 32 key bytes.
    EXPECT_EQ(from_setting->key, from_file->key);

    std::string sig = release_->sign_file("data");
    std::string crlf;
    // Turns each "\n" into "\r\n", giving the same file with Windows line endings.
    for (char c : sig) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    auto read = read_signature_file(crlf);
    ASSERT_TRUE(read);
    // Verification still passes. The global signature covers the trusted comment, so this can only
    // hold if the '\r' was not kept in it.
    EXPECT_TRUE(verify_minisign(key(*release_), *read, "data"));
    // The setting form of a signature is the Base64 of the whole file, as ReleaseSigner::sign
    // produces.
    EXPECT_TRUE(read_signature_setting(dw::testing::to_base64(sig)));
}

// Damaged signature files must each give a specific error text instead of a crash or a partial
// result.
TEST_F(Minisign, HostileInputGivesAnErrorNeverACrash) {
    const std::string sig = release_->sign_file("data");
    // Splits on '\n' and drops anything after the last newline. The tool's file ends with a
    // newline, so it gives exactly four lines.
    auto lines = [&] {
        std::vector<std::string> out;
        std::size_t start = 0, nl;
        while ((nl = sig.find('\n', start)) != std::string::npos) {
            out.push_back(sig.substr(start, nl - start));
            start = nl + 1;
        }
        return out;
    }();
    ASSERT_EQ(lines.size(), 4u);
    // Puts a newline after every line, so joining the four lines of a file rebuilds its text.
    auto join = [](std::vector<std::string> l) {
        std::string s;
        for (auto& x : l) s += x + "\n";
        return s;
    };
    // The raw bytes of the signature line: the two-byte algorithm tag, the key id, then the
    // signature.
    std::string sig_bytes = dw::testing::from_base64_text(lines[1]);
    // Keeps the key id and signature but swaps the leading two-byte tag for `alg`. A line of the
    // right length then fails only on its algorithm.
    auto with_algorithm = [&](std::string alg) {
        auto l = lines;
        l[1] = dw::testing::to_base64(alg + sig_bytes.substr(2));
        return join(l);
    };

    struct Case {
        const char* what;
        std::string text;
        const char* error;
    };
    // Every damaged file gives this one text, except an unknown tag on a well-formed line, which
    // gets its own message.
    const std::string undecodable = "The signature could not be decoded.";
    // 9000 characters exceed kMinisignTrustedCommentMax (8192). Dropping one decoded byte makes
    // the signature line too short, and "comment: x" lacks the "trusted comment: " prefix. A fifth
    // line counts as trailing garbage. The binary noise is built with an explicit length of 7, so
    // the NUL and the bytes after it are kept.
    const std::vector<Case> cases = {
        {"empty", "", undecodable.c_str()},
        {"truncated in the middle", sig.substr(0, sig.size() / 2), undecodable.c_str()},
        {"last line cut short", sig.substr(0, sig.size() - 10), undecodable.c_str()},
        {"no untrusted comment", join({"hello", lines[1], lines[2], lines[3]}),
         undecodable.c_str()},
        {"no trusted comment", join({lines[0], lines[1], "comment: x", lines[3]}),
         undecodable.c_str()},
        {"signature line not Base64", join({lines[0], "!!!!", lines[2], lines[3]}),
         undecodable.c_str()},
        {"signature line one byte short",
         join({lines[0], dw::testing::to_base64(sig_bytes.substr(1)), lines[2], lines[3]}),
         undecodable.c_str()},
        {"trailing garbage", sig + "more\n", undecodable.c_str()},
        {"over-long trusted comment",
         join({lines[0], lines[1], "trusted comment: " + std::string(9000, 'x'), lines[3]}),
         undecodable.c_str()},
        {"unknown algorithm", with_algorithm("Ex"), "The signature uses an unsupported algorithm."},
        {"binary noise", std::string("\0\xff\n\n\n\n\x80", 7), undecodable.c_str()},
    };
    for (const auto& c : cases) {
        auto read = read_signature_file(c.text);
        // ASSERT stops the loop before error() is read from a result that unexpectedly succeeded.
        ASSERT_FALSE(read) << c.what;
        EXPECT_EQ(read.error(), c.error) << c.what;
    }

    // Bad public keys: empty text, a key line with no comment line, a comment with no key line, a
    // key line far too short, and a long run of empty lines.
    for (std::string bad :
         {std::string(), std::string("RWQ="), std::string("untrusted comment: x\n"),
          std::string("untrusted comment: x\nRWQ=\n"), std::string(100000, '\n')}) {
        EXPECT_FALSE(read_public_key_file(bad)) << bad.size();
        // The same bytes are also refused through the setting form, wrapped in Base64.
        EXPECT_FALSE(read_public_key_setting(dw::testing::to_base64(bad)));
    }
    // Text that is not Base64 is refused by both setting readers.
    EXPECT_FALSE(read_public_key_setting("not base64 at all"));
    EXPECT_FALSE(read_signature_setting("####"));
}

// The description lists several platforms, and only the entry named by the second argument
// supplies url and signature.
TEST(UpdateDescription, ReadsTheOfferForThisPlatform) {
    auto d = read_update_description(
        R"({"version":"0.2.0","notes":"Faster scans.","pub_date":"2024-05-01T10:00:00Z",
        "platforms":{"windows-x86_64":{"url":"https://x/w.exe","signature":"U0lH"},
                     "linux-x86_64":{"url":"https://x/dustwick","signature":"TElO"}}})",
        "linux-x86_64");
    // On failure, the error is printed alongside the assertion.
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(d->version, "0.2.0");
    EXPECT_EQ(d->notes, "Faster scans.");
    EXPECT_EQ(d->pub_date, "2024-05-01T10:00:00Z");
    EXPECT_EQ(d->url, "https://x/dustwick");
    // The signature is returned as the text given in the JSON, not decoded.
    EXPECT_EQ(d->signature, "TElO");

    // Only version and the chosen platform's url and signature are present.
    auto bare = read_update_description(
        R"({"version":"0.2.0","platforms":{"p":{"url":"u","signature":"s"}}})", "p");
    ASSERT_TRUE(bare);
    // A missing notes field reads as an empty text, while a missing pub_date leaves the optional
    // empty.
    EXPECT_EQ(bare->notes, "");
    EXPECT_FALSE(bare->pub_date);
}

// Each malformed description gives the exact error text for the first thing wrong with it.
TEST(UpdateDescription, NamesWhatIsWrong) {
    // A valid platforms member, reused by the cases that break something else.
    const std::string entry = R"("platforms":{"linux-x86_64":{"url":"u","signature":"s"}})";
    struct Case {
        std::string json;
        std::string error;
    };
    // Trailing text after the object, and 100000 unclosed '[', both give the same
    // not-a-JSON-object error instead of a crash. An empty signature text counts as no signature.
    const std::vector<Case> cases = {
        {"", "The update description could not be read: it is not a JSON object."},
        {"[1,2]", "The update description could not be read: it is not a JSON object."},
        {"{\"version\":\"0.2.0\"} trailing",
         "The update description could not be read: it is not a JSON object."},
        {std::string(100000, '['),
         "The update description could not be read: it is not a JSON object."},
        {"{" + entry + "}", "The update description has no `version`."},
        {R"({"version":2,)" + entry + "}", "The update description's `version` is not a text."},
        {R"({"version":"v0.2",)" + entry + "}",
         "The update description's version `v0.2` is not a semantic version."},
        {R"({"version":"0.2.0","notes":7,)" + entry + "}",
         "The update description's `notes` is not a text."},
        {R"({"version":"0.2.0"})", "The update description has no `platforms` object."},
        {R"({"version":"0.2.0","platforms":{"windows-x86_64":{"url":"u","signature":"s"}}})",
         "the platform `linux-x86_64` was not found in the response `platforms` object"},
        {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"signature":"s"}}})",
         "The update description's platform `linux-x86_64` has no `url`."},
        {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"u"}}})",
         "The update description's platform `linux-x86_64` has no `signature`."},
        {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":"u","signature":""}}})",
         "The update description's platform `linux-x86_64` has no `signature`."},
        {R"({"version":"0.2.0","platforms":{"linux-x86_64":{"url":["u"],"signature":"s"}}})",
         "The update description's platform `linux-x86_64` `url` is not a text."},
        {R"({"version":"0.2.0","platforms":{"linux-x86_64":"u"}})",
         "The update description's platform `linux-x86_64` is not an object."},
    };
    for (const auto& c : cases) {
        auto d = read_update_description(c.json, "linux-x86_64");
        // Only the first 80 characters are shown, which keeps the 100000-character case readable.
        ASSERT_FALSE(d) << c.json.substr(0, 80);
        EXPECT_EQ(d.error(), c.error) << c.json.substr(0, 80);
    }
}

// check_signed_version takes the trusted comment, the offer and the running version. It accepts
// only one version field that equals the offered text and is newer than the running version.
TEST(SignedVersion, TheSignatureMustNameTheOfferedNewerVersion) {
    struct Case {
        const char* comment;
        const char* offered;
        const char* running;
        const char* error;  // empty: accepted
    };
    const std::string no_version =
        "The update's signature does not name the version it was made for, so it cannot be told from an older "
        "release. Nothing was installed.";
    // Judging by these cases, the field name must be exactly lowercase "version:", and an empty
    // value or two conflicting version fields count as naming no version. A differing build suffix
    // or "0.2.00" is a mismatch reported as written, even where precedence would call it equal.
    // The same version as the one running is not newer.
    const Case cases[] = {
        {"version:0.2.0", "0.2.0", "0.1.8", ""},
        {"timestamp:1700000000\tfile:dustwick-setup.exe\tversion:0.2.0", "0.2.0", "0.1.8", ""},
        {"version:0.2.0 version:0.2.0", "0.2.0", "0.1.8", ""},
        {"version:0.2.0-beta.1+build.7", "0.2.0-beta.1+build.7", "0.1.8", ""},
        {"timestamp:1700000000\tfile:dustwick-setup.exe", "0.2.0", "0.1.8", no_version.c_str()},
        {"", "0.2.0", "0.1.8", no_version.c_str()},
        {"version:", "0.2.0", "0.1.8", no_version.c_str()},
        {"Version:0.2.0", "0.2.0", "0.1.8", no_version.c_str()},
        {"myversion:0.2.0", "0.2.0", "0.1.8", no_version.c_str()},
        {"version:0.2.0\tversion:0.1.5", "0.2.0", "0.1.8", no_version.c_str()},
        {"version:0.1.5", "0.2.0", "0.1.8",
         "The update's signature is for version 0.1.5, not the offered 0.2.0. Nothing was installed."},
        {"version:0.2.0+other", "0.2.0", "0.1.8",
         "The update's signature is for version 0.2.0+other, not the offered 0.2.0. Nothing was installed."},
        {"version:0.2.00", "0.2.0", "0.1.8",
         "The update's signature is for version 0.2.00, not the offered 0.2.0. Nothing was installed."},
        {"version:0.1.8", "0.1.8", "0.1.8",
         "The update's signature is for version 0.1.8, which is not newer than the running 0.1.8. Nothing was "
         "installed."},
        {"version:0.1.5", "0.1.5", "0.1.8",
         "The update's signature is for version 0.1.5, which is not newer than the running 0.1.8. Nothing was "
         "installed."},
    };
    for (const auto& c : cases) {
        UpdateDescription offer;
        offer.version = c.offered;
        // value() on an invalid offered version would throw. Every offered text here is a valid
        // version.
        offer.semver = parse_semver(c.offered).value();
        auto checked = check_signed_version(c.comment, offer, c.running);
        // An empty expected error marks a case that must be accepted. Otherwise an accepted result
        // is shown as "accepted", so the comparison fails with readable text instead of reading
        // error() from a success.
        if (std::string(c.error).empty())
            EXPECT_TRUE(checked) << c.comment << ": " << checked.error();
        else
            EXPECT_EQ(checked ? std::string("accepted") : checked.error(), c.error) << c.comment;
    }
}

}  // namespace
}  // namespace dw
