// Build step: turns the UI's dist directory into a C++ source file holding
// every file Brotli-compressed, so that the binary carries its interface and
// never reads it from disk or the network.
//
//   embed_ui DIST_DIR OUTPUT.cpp
//
// The output depends only on the files' names and bytes: paths are sorted and
// the encoder settings are fixed, so the same input gives the same file. An
// unchanged output is not rewritten, which spares the compiler a rebuild.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string path;  // "/index.html", "/assets/app.js"
  fs::path file;
};

std::string contentTypeFor(const std::string& path) {
  static const std::map<std::string, std::string> byExtension = {
      {".html", "text/html; charset=utf-8"},       {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},         {".svg", "image/svg+xml"},
      {".png", "image/png"},                       {".woff2", "font/woff2"},
      {".json", "application/json"},
  };
  auto found = byExtension.find(fs::path(path).extension().string());
  return found == byExtension.end() ? "application/octet-stream" : found->second;
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string compress(const std::string& bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed");
  }
  out.resize(size);
  return out;
}

// A C++ string literal; octal escapes, because a hex escape would swallow a
// following hex digit.
std::string literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\' || c < 0x20 || c > 0x7e || c == '?') {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::vector<Entry> listFiles(const fs::path& dist) {
  std::vector<Entry> entries;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (!item.is_regular_file()) continue;
    // Appended rather than `"/" + …`, which GCC 12 misreads as an
    // overlapping copy (-Wrestrict) once inlined.
    std::string path = "/";
    path += item.path().lexically_relative(dist).generic_string();
    entries.push_back({std::move(path), item.path()});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
  return entries;
}

std::string generate(const std::vector<Entry>& entries) {
  std::ostringstream out;
  out << "// Written by tools/embed_ui.cpp from the UI's build output; do not edit.\n"
         "#include \"app/ui_asset_table.h\"\n\n"
         "namespace zindra {\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string packed = compress(readFile(entries[i].file));
    out << "// " << literal(entries[i].path) << "\n";
    out << "constexpr char asset" << i << "[] = {";
    for (std::size_t b = 0; b < packed.size(); ++b) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "'\\x%02x'", static_cast<unsigned char>(packed[b]));
      out << (b % 12 == 0 ? "\n    " : " ") << escape << ",";
    }
    out << "\n};\n\n";
  }
  out << "constexpr UiAsset assets[] = {\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out << "    {" << literal(entries[i].path) << ", " << literal(contentTypeFor(entries[i].path)) << ", {asset"
        << i << ", sizeof asset" << i << "}},\n";
  }
  out << "};\n\n}  // namespace\n\n"
         "std::span<const UiAsset> embeddedUiAssets() { return assets; }\n\n"
         "}  // namespace zindra\n";
  return out.str();
}

void writeIfChanged(const fs::path& output, const std::string& text) {
  std::error_code ignored;
  if (fs::exists(output, ignored) && readFile(output) == text) return;
  fs::create_directories(output.parent_path());
  fs::path partial = output;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + partial.string());
  }
  fs::rename(partial, output);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_ui DIST_DIR OUTPUT.cpp\n";
    return 2;
  }
  try {
    fs::path dist = argv[1];
    std::vector<Entry> entries = listFiles(dist);
    bool hasStartPage = std::any_of(entries.begin(), entries.end(), [](const Entry& e) { return e.path == "/index.html"; });
    if (!hasStartPage) throw std::runtime_error(dist.string() + " has no index.html; build the UI first");
    writeIfChanged(argv[2], generate(entries));
  } catch (const std::exception& e) {
    std::cerr << "embed_ui: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
