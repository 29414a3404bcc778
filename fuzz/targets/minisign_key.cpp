// Minisign public keys, as a file and as the Base64 build setting.
#include <cstdint>

#include "fuzz_check.hpp"
#include "update/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = dw::fuzz::as_text(data, size);
    for (auto key : {dw::read_public_key_file(text), dw::read_public_key_setting(text)}) {
        if (!key) {
            dw::fuzz::check(!key.error().empty(), "a refused key has a reason");
            continue;
        }
        auto id = dw::key_id_text(key->key_id);
        dw::fuzz::check(!id.empty() && id.size() <= 16, "a key id is at most 16 hex digits");
    }
    return 0;
}
