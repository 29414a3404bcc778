// The page's files, stored inside the program Brotli-compressed.
//
//   page_assets          every stored file
//   find_page_asset      the file for a request path ("/" is "/index.html")
//   decompress_asset     the file's original bytes, for clients that cannot take Brotli
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dw {

struct PageAsset {
    std::string_view path;  // "/index.html", "/assets/index-1a2b.js"
    std::string_view mime;
    const unsigned char* brotli;
    std::size_t brotli_size;
    std::size_t raw_size;

    std::string_view compressed() const { return {reinterpret_cast<const char*>(brotli), brotli_size}; }
};

std::span<const PageAsset> page_assets();
const PageAsset* find_page_asset(std::string_view request_path);
std::optional<std::string> decompress_asset(const PageAsset& asset);

}  // namespace dw
