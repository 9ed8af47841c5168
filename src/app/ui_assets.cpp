/*
 * Finds embedded UI files by request path and hands out their bytes, either as stored in Brotli
 * form or unpacked. A path is resolved to a table entry first, and that entry is what the byte
 * look-up takes. Unpacked bytes sit in one process-wide cache behind a mutex, filled on first use.
 * The Accept-Encoding check tells a caller whether the stored form will do, so that unpacking can
 * be skipped.
 */
#include "app/ui_assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "app/ui_asset_table.h"
#include "core/text.h"

namespace zindra {

namespace {

const UiAsset* findAsset(std::string_view path) {
  auto assets = embeddedUiAssets();
  auto found = std::find_if(assets.begin(), assets.end(), [&](const UiAsset& a) { return a.path == path; });
  // The pointer refers to the table's own entry, not to the local span, so it outlives this call.
  return found == assets.end() ? nullptr : &*found;
}

std::string decompress(std::string_view packed) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!decoder) throw std::runtime_error("Brotli decoder unavailable");
  std::string out;
  std::size_t availableIn = packed.size();
  const auto* nextIn = reinterpret_cast<const uint8_t*>(packed.data());
  // This starting value only gets the loop entered. All input is supplied at once, so a request
  // for more input means truncated data and ends the loop as a failure.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    uint8_t buffer[64 * 1024];
    std::size_t availableOut = sizeof buffer;
    uint8_t* nextOut = buffer;
    result = BrotliDecoderDecompressStream(decoder.get(), &availableIn, &nextIn, &availableOut, &nextOut, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - availableOut);
  }
  // Bytes left over after a complete stream are refused too.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || availableIn != 0) {
    throw std::runtime_error("embedded UI file is not valid Brotli data");
  }
  return out;
}

}  // namespace

const UiAsset& resolveUiAsset(std::string_view path) {
  if (const UiAsset* exact = findAsset(path)) return *exact;
  // Trailing slashes go first: "/docs/" becomes "/docs", then tries "/docs.html" and
  // "/docs/index.html". "/" becomes empty and so reaches "/index.html" by the last rule.
  std::string base(path);
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (const UiAsset* page = findAsset(base + ".html")) return *page;
  if (const UiAsset* index = findAsset(base + "/index.html")) return *index;
  // The build refuses a UI without a start page, so this always exists.
  return *findAsset("/index.html");
}

const std::string& uiAssetBytes(const UiAsset& asset) {
  static std::mutex mutex;
  // Keyed by the compressed bytes' address: each embedded file has its own.
  // Map nodes never move, so the answered references stay valid.
  static std::map<const char*, std::string> cache;
  // Held while decompressing, so simultaneous first requests for a file unpack it once; the others
  // wait. If decompression throws, nothing is cached and the next call tries again.
  std::lock_guard lock(mutex);
  auto found = cache.find(asset.brotli.data());
  if (found == cache.end()) found = cache.emplace(asset.brotli.data(), decompress(asset.brotli)).first;
  return found->second;
}

bool acceptsBrotli(std::string_view acceptEncoding) {
  std::size_t start = 0;
  // The last entry sets start to size + 1, which ends the loop; an empty header is read as one
  // empty entry and gives false.
  while (start <= acceptEncoding.size()) {
    const std::size_t end = std::min(acceptEncoding.find(',', start), acceptEncoding.size());
    const std::string_view entry = acceptEncoding.substr(start, end - start);
    const std::size_t semicolon = entry.find(';');
    const std::string coding = toLowerUnicode(trimWhite(entry.substr(0, semicolon)));
    std::string quality = "1";
    if (semicolon != std::string_view::npos) {
      const std::string parameter = toLowerUnicode(trimWhite(entry.substr(semicolon + 1)));
      if (parameter.rfind("q=", 0) == 0) quality = trimWhite(parameter.substr(2));
    }
    // A quality made up only of zeros and dots is a refusal: "0" and "0.000" refuse, "0.5" does
    // not. An empty value after "q=" refuses as well.
    const bool refused = quality.find_first_not_of("0.") == std::string::npos;
    if ((coding == "br" || coding == "*") && !refused) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace zindra
