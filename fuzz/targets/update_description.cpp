// The update description from the maker's site, then the signature text it carries, as the
// updater reads them.
#include <cstdint>

#include "fuzz_check.hpp"
#include "update/minisign.hpp"
#include "update/update_description.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto text = dw::fuzz::as_text(data, size);
    for (const char* platform : {"linux-x86_64", "windows-x86_64"}) {
        auto d = dw::read_update_description(text, platform);
        if (!d) {
            dw::fuzz::check(!d.error().empty(), "a refused description has a reason");
            continue;
        }
        auto version = dw::parse_semver(d->version);
        dw::fuzz::check(version && dw::compare_semver(*version, d->semver) == 0, "the version reads back");
        (void)dw::read_signature_setting(d->signature);
    }
    return 0;
}
