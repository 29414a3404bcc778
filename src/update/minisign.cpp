/*
 * Parses minisign public keys and signatures and checks signatures with libsodium. Text is split
 * into lines, and each field is Base64-decoded and checked for its exact byte length. The
 * algorithm tag, key id and key or signature bytes are then copied into fixed arrays. The setting
 * forms take the whole file as one more layer of Base64 and pass the decoded text to the file
 * parsers. verify_minisign needs both checks to pass: the message signature, then the global
 * signature over the signature and the trusted comment.
 */
#include "update/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <vector>

namespace dw {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

bool sodium_ready() {
    // Safe to call from any thread and more than once; fails only without a random source.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string_view trim(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Strict standard Base64 with padding, no white space inside.
std::optional<std::vector<std::uint8_t>> from_base64(std::string_view text) {
    if (!sodium_ready()) return std::nullopt;
    // Room for every full group of four characters plus three bytes, so 56 characters give 45; the
    // real length comes back in length.
    std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // A null ignore list rejects any white space, and end must reach the text's end, so trailing
    // characters also fail.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    out.resize(length);
    return out;
}

// The lines of a small text file: split on "\n", each without a trailing "\r". A final newline
// does not make an extra line.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    // "a\r\nb\n" gives "a" and "b"; "a\n\nb" keeps the empty middle line.
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (nl == std::string_view::npos) break;
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// Whatever follows the expected lines may only be blank.
bool only_blank_after(const std::vector<std::string_view>& lines, std::size_t used) {
    for (std::size_t i = used; i < lines.size(); ++i)
        if (!trim(lines[i]).empty()) return false;
    return true;
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, const std::uint8_t* from) {
    std::memcpy(out.data(), from, N);
}

// what names the value in the error, as in "The update public key is not valid Base64 text."
Expected<std::string, std::string> unwrap_setting(std::string_view base64_text,
                                                  std::string_view what) {
    auto bytes = from_base64(trim(base64_text));
    if (!bytes) return fail("The " + std::string(what) + " is not valid Base64 text.");
    return std::string(bytes->begin(), bytes->end());
}

}  // namespace

std::string key_id_text(const MinisignKeyId& id) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    // Bytes are written from last to first, two upper-case hex digits each, so the id reads as one
    // little-endian number.
    for (std::size_t i = id.size(); i-- > 0;) {
        text += digits[id[i] >> 4];
        text += digits[id[i] & 0xF];
    }
    return text;
}

Expected<MinisignPublicKey, std::string> read_public_key_file(std::string_view text) {
    const std::string bad = "The update public key is not a minisign public key.";
    auto lines = lines_of(text);
    // The untrusted-comment line must come first, at most kMinisignCommentMax characters after its
    // prefix, then the key line, with only blank lines after them.
    if (lines.size() < 2 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix ||
        lines[0].size() > kUntrustedPrefix.size() + kMinisignCommentMax ||
        !only_blank_after(lines, 2))
        return fail(bad);
    auto bytes = from_base64(trim(lines[1]));
    // 42 bytes: a two-byte algorithm tag, an eight-byte key id and a 32-byte key, copied from
    // offsets 0, 2 and 10.
    if (!bytes || bytes->size() != 2 + 8 + 32) return fail(bad);
    if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd')
        return fail(std::string("The update public key uses an unsupported algorithm."));
    MinisignPublicKey key;
    copy_into(key.key_id, bytes->data() + 2);
    copy_into(key.key, bytes->data() + 10);
    return key;
}

Expected<MinisignPublicKey, std::string> read_public_key_setting(std::string_view base64_text) {
    auto file = unwrap_setting(base64_text, "update public key");
    // Keeps unwrap_setting's own Base64 message.
    if (!file) return fail(std::move(file).error());
    return read_public_key_file(*file);
}

Expected<MinisignSignature, std::string> read_signature_file(std::string_view text) {
    const std::string bad = "The signature could not be decoded.";
    auto lines = lines_of(text);
    // Four lines: untrusted comment, signature, trusted comment and global signature; each comment
    // line is length-bounded like the key file's.
    if (lines.size() < 4 || !only_blank_after(lines, 4)) return fail(bad);
    if (lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix ||
        lines[0].size() > kUntrustedPrefix.size() + kMinisignCommentMax)
        return fail(bad);
    if (lines[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix ||
        lines[2].size() > kTrustedPrefix.size() + kMinisignTrustedCommentMax)
        return fail(bad);

    auto sig = from_base64(trim(lines[1]));
    // 74 bytes: the tag, an eight-byte key id and a 64-byte signature; the global signature alone
    // is 64 bytes.
    if (!sig || sig->size() != 2 + 8 + 64) return fail(bad);
    auto global = from_base64(trim(lines[3]));
    if (!global || global->size() != 64) return fail(bad);

    MinisignSignature s;
    // "Ed" marks a signature over the message itself and "ED" one over its hash; verify_minisign
    // picks its check from this.
    if ((*sig)[0] == 'E' && (*sig)[1] == 'd')
        s.algorithm = MinisignAlgorithm::Ed25519;
    else if ((*sig)[0] == 'E' && (*sig)[1] == 'D')
        s.algorithm = MinisignAlgorithm::Ed25519Hashed;
    else
        return fail(std::string("The signature uses an unsupported algorithm."));
    copy_into(s.key_id, sig->data() + 2);
    copy_into(s.signature, sig->data() + 10);
    s.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    copy_into(s.global_signature, global->data());
    return s;
}

Expected<MinisignSignature, std::string> read_signature_setting(std::string_view base64_text) {
    auto file = unwrap_setting(base64_text, "signature");
    // Unlike the key form, a Base64 failure here gives the general decoding message.
    if (!file) return fail(std::string("The signature could not be decoded."));
    return read_signature_file(*file);
}

Expected<void, std::string> verify_minisign(const MinisignPublicKey& key,
                                            const MinisignSignature& signature,
                                            std::string_view message) {
    if (!sodium_ready())
        return fail(
            std::string("The signature could not be checked: the crypto library did not start."));
    // Ids are compared before any crypto, so a wrong key gets its own message naming both ids.
    if (signature.key_id != key.key_id)
        return fail("The signature was made with a different key (key id " +
                    key_id_text(signature.key_id) + ", expected " + key_id_text(key.key_id) + ").");

    const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
    int checked = -1;
    if (signature.algorithm == MinisignAlgorithm::Ed25519Hashed) {
        // The hashed form verifies the message's generic hash at its largest output size instead
        // of the message itself.
        unsigned char digest[crypto_generichash_BYTES_MAX];
        crypto_generichash(digest, sizeof digest, bytes, message.size(), nullptr, 0);
        checked = crypto_sign_verify_detached(signature.signature.data(), digest, sizeof digest,
                                              key.key.data());
    } else {
        checked = crypto_sign_verify_detached(signature.signature.data(), bytes, message.size(),
                                              key.key.data());
    }
    // The message check comes first; the comment check runs only after it passed.
    if (checked != 0) return fail(std::string(kSignatureMismatch));

    // The trusted comment is signed together with the signature, so it cannot be swapped.
    std::string signed_comment(reinterpret_cast<const char*>(signature.signature.data()),
                               signature.signature.size());
    signed_comment += signature.trusted_comment;
    if (crypto_sign_verify_detached(signature.global_signature.data(),
                                    reinterpret_cast<const unsigned char*>(signed_comment.data()),
                                    signed_comment.size(), key.key.data()) != 0)
        return fail(std::string(kSignatureMismatch) +
                    ": the trusted comment does not match its signature");
    return {};
}

}  // namespace dw
