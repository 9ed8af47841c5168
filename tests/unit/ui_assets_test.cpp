// The UI files carried in the binary, and the build tool that packs them.
#include "app/ui_assets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "app/ui_asset_table.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace zindra {
namespace {

// A separate copy of the table in tools/embed_ui.cpp, so a type changed there alone fails here. A
// new file type has to be added to both, or it is expected as application/octet-stream.
std::string expectedContentType(std::string_view path) {
  static const std::map<std::string, std::string> byExtension = {
      {".html", "text/html; charset=utf-8"}, {".js", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},   {".svg", "image/svg+xml"},
      {".png", "image/png"},                 {".woff2", "font/woff2"},
      {".json", "application/json"},
  };
  // The extension includes its dot and is matched case-sensitively: "/a.min.js" gives ".js", while
  // ".PNG" would not be found.
  auto found = byExtension.find(fs::path(path).extension().string());
  return found == byExtension.end() ? "application/octet-stream" : found->second;
}

// Matches the exact path and returns null for a file that is not carried, where resolveUiAsset
// would answer with the start page.
const UiAsset* embedded(std::string_view path) {
  for (const UiAsset& asset : embeddedUiAssets()) {
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

const std::string& startPage() { return uiAssetBytes(resolveUiAsset("/index.html")); }

TEST(UiAssets, EveryEmbeddedFileAnswersItsOwnPathBytesAndContentType) {
  auto assets = embeddedUiAssets();
  // Without this an empty table would skip the loop and pass.
  ASSERT_FALSE(assets.empty());
  for (const UiAsset& asset : assets) {
    SCOPED_TRACE(std::string(asset.path));
    // Compares addresses: a carried path must lead to its own table row, not to a fallback or an
    // equal copy.
    EXPECT_EQ(&resolveUiAsset(asset.path), &asset);
    EXPECT_EQ(asset.contentType, expectedContentType(asset.path));
    const std::string& bytes = uiAssetBytes(asset);
    EXPECT_FALSE(bytes.empty());
    // Decompressed once, then the same bytes every time.
    EXPECT_EQ(&uiAssetBytes(asset), &bytes);
  }
}

TEST(UiAssets, TheStartPageIsTheChineseZindraPageWithoutInlineScript) {
  const std::string& page = startPage();
  // The whitespace before lang keeps attributes such as data-lang from matching, and [^>]* keeps
  // the search inside the html tag.
  EXPECT_TRUE(std::regex_search(page, std::regex(R"(<html[^>]*\slang="zh-Hans")"))) << page;
  EXPECT_NE(page.find("<title>Zindra</title>"), std::string::npos) << page;

  // Group 1 holds the attributes and group 2 the body. [\s\S] also crosses line breaks, which "."
  // does not, and the lazy *? stops at the first closing tag.
  std::regex script(R"(<script\b([^>]*)>([\s\S]*?)</script>)", std::regex::icase);
  int scripts = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), script); it != std::sregex_iterator(); ++it) {
    ++scripts;
    EXPECT_NE((*it)[1].str().find("src="), std::string::npos) << it->str();
    // The body must be wholly empty; even a line break between the tags fails.
    EXPECT_EQ((*it)[2].str(), "") << "inline script body: " << it->str();
  }
  // With no script tag at all the loop above would have checked nothing.
  EXPECT_GE(scripts, 1) << "the page must load the interface program";
}

TEST(UiAssets, TheStartPageLoadsOnlyFilesThatAreEmbeddedUnderAssets) {
  const std::string& page = startPage();
  // The raw string needs the "re" delimiter because the pattern itself contains )" and would end
  // early. A "//host/x.js" reference matches too, and then fails the /assets/ check.
  std::regex reference(R"re((?:src|href)="(/[^"]*)")re");
  std::set<std::string> referenced;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), reference); it != std::sregex_iterator(); ++it) {
    referenced.insert((*it)[1].str());
  }
  bool script = false, styleSheet = false;
  for (const std::string& path : referenced) {
    SCOPED_TRACE(path);
    EXPECT_EQ(path.rfind("/assets/", 0), 0u);
    // Looks in the table directly: resolveUiAsset would answer a missing file with the start page
    // and hide the gap.
    EXPECT_NE(embedded(path), nullptr) << "the page names a file the binary does not carry";
    script = script || path.ends_with(".js");
    styleSheet = styleSheet || path.ends_with(".css");
  }
  // These two also catch a page in which the pattern found no reference.
  EXPECT_TRUE(script);
  EXPECT_TRUE(styleSheet);
}

// The order is the path itself, {path}/index.html, {path}.html, then the start page. Even a
// missing script gets the start page instead of an error.
TEST(UiAssets, PathsThatNameNoFileFallBackInOrder) {
  const UiAsset& start = resolveUiAsset("/index.html");
  EXPECT_EQ(start.path, "/index.html");
  struct Case {
    const char* requested;
    const char* answered;
  };
  const Case cases[] = {
      {"/", "/index.html"},             // {path}/index.html
      {"/index", "/index.html"},        // {path}.html
      {"/unknown", "/index.html"},      // the start page
      {"/research/42", "/index.html"},  // a deep link of the single-page app
      {"/assets/missing.js", "/index.html"},
      {"", "/index.html"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolveUiAsset(c.requested).path, c.answered) << c.requested;
  }
}

TEST(UiAssets, BytesThatAreNotBrotliAreRefused) {
  static const char garbage[] = "not brotli at all";
  // The size leaves out the literal's closing zero byte, so the asset holds exactly the 17 visible
  // characters.
  UiAsset broken{"/broken.txt", "application/octet-stream", {garbage, sizeof garbage - 1}};
  EXPECT_THROW(uiAssetBytes(broken), std::runtime_error);
}

// Codings are compared as whole tokens, so "brotli" is not "br", ignoring case and surrounding
// spaces. "*" takes Brotli as well, and a q of zero, however it is written, refuses it.
TEST(UiAssets, TheCarriedBytesGoOnlyToARequestThatTakesBrotli) {
  struct Case {
    const char* acceptEncoding;
    bool takesBrotli;
  };
  const Case cases[] = {
      {"gzip, deflate, br, zstd", true},  // chromium
      {"br", true},
      {" BR ;q=0.5", true},
      {"*", true},
      {"br;q=0, gzip", false},
      {"br; q=0.000", false},
      {"*;q=0", false},
      {"gzip, deflate", false},
      {"brotli", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(acceptsBrotli(c.acceptEncoding), c.takesBrotli) << c.acceptEncoding;
}

// The build tool, run on a small dist directory of its own.
class EmbedUiTool : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zindra-embed-XXXXXX").string();
    // mkdtemp fills in the X's in place, so it needs the string's own writable buffer. Each test
    // gets a fresh directory, and tests running side by side do not meet.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    dist_ = dir_ / "dist";
    // write() creates no directories, so the ones the tests write to must exist beforehand.
    fs::create_directories(dist_ / "assets" / "fonts");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string& relative, const std::string& bytes) {
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the tool runs.
    std::ofstream(dist_ / relative, std::ios::binary) << bytes;
  }
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The tool is built next to the binary under test.
  int embed(const fs::path& output) {
    fs::path tool = fs::path(testing::zindraBinary()).parent_path() / "zindra_embed_ui";
    // The quotes keep a temporary path with spaces in one argument. Error output is dropped
    // because some tests make the tool fail on purpose.
    std::string command = tool.string() + " '" + dist_.string() + "' '" + output.string() + "' 2>/dev/null";
    // This is the wait status and not the plain exit code, so callers compare it only with 0.
    return std::system(command.c_str());
  }

  // Output goes into dir_, beside dist_ and not in it, so a later run does not pack an earlier
  // output.
  fs::path dir_, dist_;
};

// The generated table rows and the compressed bytes of each file.
struct GeneratedFile {
  std::string path, contentType, brotli;
};

// Reads the generated C++ as text instead of compiling it, so the patterns must follow the layout
// that generate() in tools/embed_ui.cpp writes.
std::vector<GeneratedFile> parseGenerated(const std::string& source) {
  std::vector<std::string> arrays;
  // The body can be taken up to the first brace, since each byte is written as a \x escape and no
  // brace appears among them.
  std::regex array(R"(constexpr char asset\d+\[\] = \{([^}]*)\};)");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), array); it != std::sregex_iterator(); ++it) {
    std::string body = (*it)[1].str(), bytes;
    std::regex byte(R"('\\x([0-9a-f]{2})')");
    for (auto b = std::sregex_iterator(body.begin(), body.end(), byte); b != std::sregex_iterator(); ++b) {
      bytes.push_back(static_cast<char>(std::stoi((*b)[1].str(), nullptr, 16)));
    }
    arrays.push_back(bytes);
  }
  std::vector<GeneratedFile> rows;
  std::regex row(R"re(\{"([^"]*)", "([^"]*)", \{asset(\d+), sizeof asset\d+\}\})re");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), row); it != std::sregex_iterator(); ++it) {
    // generate() numbers the arrays from 0 in the order it writes them, so the number in a row is
    // also the index here; at() throws if that array was not found.
    rows.push_back({(*it)[1].str(), (*it)[2].str(), arrays.at(std::stoul((*it)[3].str()))});
  }
  return rows;
}

TEST_F(EmbedUiTool, PacksEveryFileSortedWithItsContentTypeAndExactBytes) {
  std::string binary;
  // Holds each byte value once, including zero, quotes and values above 0x7f, which would show a
  // sign or escaping mistake.
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
  const std::map<std::string, std::string> files = {
      {"index.html", "<!doctype html><title>t</title>"},
      {"assets/app.js", "console.log('\\x41');\n"},
      {"assets/app.css", ""},
      {"assets/logo.svg", "<svg/>"},
      {"assets/icon.png", binary},
      {"assets/fonts/a.woff2", binary + binary},
      {"manifest.json", "{}"},
      {"notes.txt", "plain"},
  };
  for (const auto& [path, bytes] : files) write(path, bytes);
  ASSERT_EQ(embed(dir_ / "out.cpp"), 0);

  std::vector<GeneratedFile> rows = parseGenerated(read(dir_ / "out.cpp"));
  std::vector<std::string> paths;
  for (const auto& row : rows) paths.push_back(row.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/assets/app.css", "/assets/app.js", "/assets/fonts/a.woff2",
                                             "/assets/icon.png", "/assets/logo.svg", "/index.html",
                                             "/manifest.json", "/notes.txt"}));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(row.contentType, expectedContentType(row.path));
    UiAsset asset{row.path, row.contentType, row.brotli};
    // Table paths start with a slash and the map's keys do not: "/index.html" is looked up as
    // "index.html".
    EXPECT_EQ(uiAssetBytes(asset), files.at(row.path.substr(1)));
  }
}

TEST_F(EmbedUiTool, TheSameFilesGiveTheSameSourceByteForByte) {
  write("index.html", "<html lang=\"zh-Hans\"></html>");
  write("assets/app.js", std::string(5000, 'x') + "end");
  ASSERT_EQ(embed(dir_ / "first.cpp"), 0);
  // Written again in another order, with other timestamps.
  fs::remove_all(dist_);
  // The fonts directory is not made again. The tool lists regular files only, so an empty
  // directory must not change the output.
  fs::create_directories(dist_ / "assets");
  write("assets/app.js", std::string(5000, 'x') + "end");
  write("index.html", "<html lang=\"zh-Hans\"></html>");
  ASSERT_EQ(embed(dir_ / "second.cpp"), 0);
  EXPECT_EQ(read(dir_ / "first.cpp"), read(dir_ / "second.cpp"));
}

TEST_F(EmbedUiTool, RefusesADistWithoutAStartPageAndAMissingDist) {
  write("assets/app.js", "x");
  // Here the listing succeeds and the check for /index.html refuses; in the next call the
  // directory walk itself throws.
  EXPECT_NE(embed(dir_ / "out.cpp"), 0);
  fs::remove_all(dist_);
  EXPECT_NE(embed(dir_ / "out.cpp"), 0);
  // The tool checks for the start page before it writes, so a refusal leaves no output behind.
  EXPECT_FALSE(fs::exists(dir_ / "out.cpp"));
}

}  // namespace
}  // namespace zindra
