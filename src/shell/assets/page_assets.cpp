/*
 * Finds an embedded page file by a linear scan of page_assets() and inflates one back into its
 * original bytes.
 */
#include "shell/assets/page_assets.hpp"

#include <brotli/decode.h>

namespace dw {

const PageAsset* find_page_asset(std::string_view request_path) {
    if (request_path.empty() || request_path == "/") request_path = "/index.html";
    for (const auto& asset : page_assets())
        if (asset.path == request_path) return &asset;
    return nullptr;
}

std::optional<std::string> decompress_asset(const PageAsset& asset) {
    std::string out(asset.raw_size, '\0');
    std::size_t size = out.size();
    auto rc = BrotliDecoderDecompress(asset.brotli_size, asset.brotli, &size, reinterpret_cast<uint8_t*>(out.data()));
    // A success that yields fewer than raw_size bytes would leave trailing NULs, so it also counts
    // as failure.
    if (rc != BROTLI_DECODER_RESULT_SUCCESS || size != asset.raw_size) return std::nullopt;
    return out;
}

}  // namespace dw
