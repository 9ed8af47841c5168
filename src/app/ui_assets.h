#pragma once
// The UI's files, carried inside the binary (Brotli-compressed at build time)
// and served from the app's private origin or the loopback server, never from
// the network.
#include <string>
#include <string_view>

namespace zindra {

struct UiAsset {
  std::string_view path;         // "/index.html", "/assets/app.js", ...
  std::string_view contentType;  // from the extension, with charset for text
  std::string_view brotli;       // the compressed bytes
};

// The file for a requested path (query and fragment already removed): the
// exact path, else {path}.html, else {path}/index.html, else the start page.
const UiAsset& resolveUiAsset(std::string_view path);

// The file's bytes, decompressed once and kept for the life of the process.
const std::string& uiAssetBytes(const UiAsset& asset);

// Whether a request's Accept-Encoding takes the files as they are carried:
// "br" (or "*") listed without q=0.
bool acceptsBrotli(std::string_view acceptEncoding);

}  // namespace zindra
