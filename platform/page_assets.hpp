#pragma once

// The page's files, embedded into the binary at build time (see CMakeLists.txt).

#include <span>
#include <string_view>

namespace veskaro::platform {

struct PageAsset {
    std::string_view path; // "/index.html", "/assets/index-1a2b.js"
    unsigned char const* begin;
    unsigned char const* end;

    std::string_view bytes() const { return { reinterpret_cast<char const*>(begin), static_cast<std::size_t>(end - begin) }; }
};

std::span<PageAsset const> page_assets();

// The asset at an address path ("/" means "/index.html"), or none.
PageAsset const* find_page_asset(std::string_view path);

}
