// Minisign signature files, as a file and as the Base64 setting, then checked against a key:
// the check must refuse, since no input here is signed by that key.
#include <cstdint>

#include "fuzz_check.hpp"
#include "update/minisign.hpp"

namespace {

dw::MinisignPublicKey some_key() {
    dw::MinisignPublicKey key;
    for (std::size_t i = 0; i < key.key_id.size(); ++i) key.key_id[i] = static_cast<std::uint8_t>(i + 1);
    for (std::size_t i = 0; i < key.key.size(); ++i) key.key[i] = static_cast<std::uint8_t>(i * 5 + 3);
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const dw::MinisignPublicKey key = some_key();
    auto text = dw::fuzz::as_text(data, size);
    for (auto sig : {dw::read_signature_file(text), dw::read_signature_setting(text)}) {
        if (!sig) continue;
        dw::fuzz::check(sig->trusted_comment.size() <= dw::kMinisignTrustedCommentMax, "trusted comments are bounded");
        dw::fuzz::check(!dw::verify_minisign(key, *sig, text), "nothing verifies without the key's signature");
    }
    return 0;
}
