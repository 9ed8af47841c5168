/*
 * Runs the path from a response's Content-Type and raw bytes to UTF-8 text. The first tests take
 * the steps singly: a label becomes an encoding name, and a charset parameter is cut out of a
 * media type. The later ones decode whole bodies through decodeBody, or name the encoding directly
 * through decodeToUtf8. Expected text is spelled as UTF-8 byte escapes, so a comparison does not
 * depend on this source file's own encoding.
 */
#include "host/text_encoding.h"

#include <gtest/gtest.h>

#include "core/text.h"

namespace zindra {
namespace {

// Outer spaces and tabs and letter case do not count, so " UTF8\t" is UTF-8, but a space inside
// the label makes it unknown.
TEST(TextEncoding, LabelsResolveAsTheEncodingStandardSays) {
  struct Case {
    const char* label;
    const char* encoding;  // nullptr: unknown
  } cases[] = {
      {"utf-8", "UTF-8"},         {" UTF8\t", "UTF-8"},           {"ISO-8859-1", "windows-1252"},
      {"latin1", "windows-1252"}, {"us-ascii", "windows-1252"},   {"gb2312", "GBK"},
      {"x-sjis", "Shift_JIS"},    {"ks_c_5601-1987", "EUC-KR"},   {"unicode", "UTF-16LE"},
      {"iso-8859-9", "windows-1254"}, {"iso-2022-kr", "replacement"}, {"x-unknown", nullptr},
      {"", nullptr},              {"utf-8 ", "UTF-8"},            {"utf 8", nullptr},
  };
  for (const auto& c : cases) {
    auto found = encodingForLabel(c.label);
    if (c.encoding) {
      EXPECT_EQ(found.value_or("(none)"), c.encoding) << c.label;
    } else {
      EXPECT_FALSE(found.has_value()) << c.label;
    }
  }
}

TEST(TextEncoding, CharsetParameterIsFoundAmongOthersAndUnquoted) {
  EXPECT_EQ(charsetParameter("text/html; charset=ISO-8859-1").value_or(""), "ISO-8859-1");
  // The parameter name matches in any case, and the quotes are not part of the value.
  EXPECT_EQ(charsetParameter("text/plain;format=flowed; Charset=\"utf-8\"").value_or(""), "utf-8");
  // A parameter without "=" is stepped over, and the space after the value is trimmed.
  EXPECT_EQ(charsetParameter("text/plain; level; charset=big5 ").value_or(""), "big5");
  EXPECT_FALSE(charsetParameter("application/json").has_value());
  EXPECT_FALSE(charsetParameter("charset=utf-16le").has_value());  // no media type
}

// An empty content type and an unknown charset both decode as UTF-8. A character cut short gives
// one replacement character, not one for each byte: E4 B8 becomes a single U+FFFD.
TEST(TextEncoding, BodiesDecodeToValidUtf8WithReplacementCharacters) {
  struct Case {
    const char* contentType;
    // A std::string, since UTF-16 bytes can hold zeros. Those rows pass the length 4 explicitly; a
    // plain literal would end at the first zero byte.
    std::string bytes;
    std::string text;
  } cases[] = {
      {"text/plain; charset=iso-8859-1", "\x80\xE9", "\xE2\x82\xAC\xC3\xA9"},
      {"text/plain; charset=us-ascii", "\x81", "\xC2\x81"},  // C1 control, not a replacement
      {"text/plain", "ok\xFF", "ok\xEF\xBF\xBD"},
      {"", "\xE4\xB8\xAD", "\xE4\xB8\xAD"},
      {"text/plain; charset=utf-8", "\xE4\xB8", "\xEF\xBF\xBD"},  // cut short
      {"text/plain; charset=no-such-thing", "\xE4\xB8\xAD", "\xE4\xB8\xAD"},
      {"text/html; charset=Shift_JIS", "\x82\xA0\x82", "\xE3\x81\x82\xEF\xBF\xBD"},
      {"text/plain; charset=gbk", "\xD6\xD0", "\xE4\xB8\xAD"},
      {"text/plain; charset=gb18030", "\x81\x30\x81\x30", "\xC2\x80"},
      {"text/plain; charset=big5", "\xA4\xA4", "\xE4\xB8\xAD"},
      {"text/plain; charset=euc-kr", "\xB0\xA1", "\xEA\xB0\x80"},
      {"text/plain; charset=koi8-r", "\xC1", "\xD0\xB0"},
      {"text/plain; charset=iso-8859-16", "\xAA", "\xC8\x98"},
      {"text/plain; charset=utf-16le", std::string("\x2D\x4E\x00\xD8", 4), "\xE4\xB8\xAD\xEF\xBF\xBD"},
      {"text/plain; charset=utf-16be", std::string("\xD8\x3D\xDE\x00", 4), "\xF0\x9F\x98\x80"},
      {"text/plain; charset=iso-2022-kr", "abc", "\xEF\xBF\xBD"},
      // A byte order mark outweighs the label and is dropped.
      {"text/plain; charset=windows-1252", "\xEF\xBB\xBF\xE4\xB8\xAD", "\xE4\xB8\xAD"},
      {"text/plain; charset=utf-8", std::string("\xFF\xFE\x2D\x4E", 4), "\xE4\xB8\xAD"},
  };
  for (const auto& c : cases) {
    std::string text = decodeBody(c.bytes, c.contentType);
    EXPECT_EQ(text, c.text) << c.contentType;
    EXPECT_TRUE(isValidUtf8(text)) << c.contentType;
  }
}

// Each encoding decoded through ICU needs its converter in the data linked
// into the program; a missing one would quietly decode as UTF-8 instead.
TEST(TextEncoding, EveryConvertedEncodingDecodesItsOwnCharacters) {
  // The rows with high bytes are not valid UTF-8, and the ISO-2022-JP row would come back as its
  // own escape bytes, so a fallback to UTF-8 cannot match the expected text.
  struct Case {
    const char* encoding;
    std::string bytes;
    const char* text;
  } cases[] = {
      {"IBM866", "\xE0", "\xD1\x80"},          {"ISO-8859-2", "\xE0", "\xC5\x95"},
      {"ISO-8859-3", "\xE0", "\xC3\xA0"},      {"ISO-8859-4", "\xE0", "\xC4\x81"},
      {"ISO-8859-5", "\xE0", "\xD1\x80"},      {"ISO-8859-6", "\xE0", "\xD9\x80"},
      {"ISO-8859-7", "\xE0", "\xCE\xB0"},      {"ISO-8859-8", "\xE0", "\xD7\x90"},
      {"ISO-8859-8-I", "\xE0", "\xD7\x90"},    {"ISO-8859-10", "\xE0", "\xC4\x81"},
      {"ISO-8859-13", "\xE0", "\xC4\x85"},     {"ISO-8859-14", "\xE0", "\xC3\xA0"},
      {"ISO-8859-15", "\xA4", "\xE2\x82\xAC"}, {"KOI8-R", "\xE0", "\xD0\xAE"},
      {"KOI8-U", "\xA4", "\xD1\x94"},          {"macintosh", "\xE0", "\xE2\x80\xA1"},
      {"windows-874", "\xE0", "\xE0\xB9\x80"}, {"windows-1250", "\xE0", "\xC5\x95"},
      {"windows-1251", "\xE0", "\xD0\xB0"},    {"windows-1253", "\xE0", "\xCE\xB0"},
      {"windows-1254", "\xE0", "\xC3\xA0"},    {"windows-1255", "\xE0", "\xD7\x90"},
      {"windows-1256", "\xE0", "\xC3\xA0"},    {"windows-1257", "\xE0", "\xC4\x85"},
      {"windows-1258", "\xE0", "\xC3\xA0"},    {"x-mac-cyrillic", "\xE0", "\xD0\xB0"},
      {"GBK", "\xC4\xE3", "\xE4\xBD\xA0"},     {"gb18030", "\x81\x30\x81\x30", "\xC2\x80"},
      {"Big5", "\xA7\x41", "\xE4\xBD\xA0"},    {"EUC-JP", "\xA4\xA2", "\xE3\x81\x82"},
      {"Shift_JIS", "\x82\xA0", "\xE3\x81\x82"}, {"EUC-KR", "\xB0\xA1", "\xEA\xB0\x80"},
      {"ISO-2022-JP", "\x1B$B$\"\x1B(B", "\xE3\x81\x82"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeToUtf8(c.bytes, c.encoding), c.text) << c.encoding;
  }
}

// 1 MiB is 1048576 bytes, one more than 349525 characters of 3 bytes, so the first seam falls
// after the first byte of a character.
TEST(TextEncoding, LargeBodiesDecodeWhole) {
  // The output grows in 1 MiB slices; 3-byte characters straddle the seams.
  constexpr std::size_t kCount = (1 << 20) + 5;
  std::string bytes;
  bytes.reserve(2 * kCount);
  // Each pair of bytes is one Shift_JIS character that takes three bytes in UTF-8: 1048581
  // characters go in as 2097162 bytes and come out as 3145743.
  for (std::size_t i = 0; i < kCount; ++i) bytes.append("\x82\xA0", 2);
  std::string text = decodeBody(bytes, "text/plain; charset=shift_jis");
  EXPECT_EQ(text.size(), 3 * kCount);
  // A character broken at a seam would show up as a replacement character, even if the total size
  // happened to fit.
  EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 3), "\xE3\x81\x82");
}

}  // namespace
}  // namespace zindra
