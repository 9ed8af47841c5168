/*
 * Turns the bytes of a body into UTF-8 along the lines of the Encoding Standard. The charset
 * parameter of a Content-Type gives a label, the label table turns it into an encoding name, and
 * that name selects a decoder written here or an ICU converter. A byte order mark overrides the
 * name, and a missing or unknown charset means UTF-8. Encoding names are compared exactly, so the
 * label table, the converter table and the branches of decodeToUtf8 must spell them alike.
 */
#include "host/text_encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "core/text.h"

namespace zindra {

namespace {

// The Encoding Standard's label table: each encoding with its labels.
constexpr std::pair<std::string_view, std::string_view> kEncodingLabels[] = {
    {"UTF-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {"IBM866", "866 cp866 csibm866 ibm866"},
    {"ISO-8859-2", "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {"ISO-8859-3", "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {"ISO-8859-4", "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {"ISO-8859-5", "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {"ISO-8859-6",
     "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e iso-8859-6-i "
     "iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {"ISO-8859-7",
     "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 iso_8859-7 "
     "iso_8859-7:1987 sun_eu_greek"},
    {"ISO-8859-8",
     "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 iso_8859-8 "
     "iso_8859-8:1988 visual"},
    {"ISO-8859-8-I", "csiso88598i iso-8859-8-i logical"},
    {"ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {"ISO-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    {"ISO-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    {"ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {"ISO-8859-16", "iso-8859-16"},
    {"KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r"},
    {"KOI8-U", "koi8-ru koi8-u"},
    {"macintosh", "csmacintosh mac macintosh x-mac-roman"},
    {"windows-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {"windows-1250", "cp1250 windows-1250 x-cp1250"},
    {"windows-1251", "cp1251 windows-1251 x-cp1251"},
    {"windows-1252",
     "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 iso_8859-1 "
     "iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    {"windows-1253", "cp1253 windows-1253 x-cp1253"},
    {"windows-1254",
     "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 latin5 "
     "windows-1254 x-cp1254"},
    {"windows-1255", "cp1255 windows-1255 x-cp1255"},
    {"windows-1256", "cp1256 windows-1256 x-cp1256"},
    {"windows-1257", "cp1257 windows-1257 x-cp1257"},
    {"windows-1258", "cp1258 windows-1258 x-cp1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic x-mac-ukrainian"},
    {"GBK", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {"gb18030", "gb18030"},
    {"Big5", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {"EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {"ISO-2022-JP", "csiso2022jp iso-2022-jp"},
    {"Shift_JIS", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {"EUC-KR",
     "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 windows-949"},
    {"replacement", "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement"},
    {"UTF-16BE", "unicodefffe utf-16be"},
    {"UTF-16LE", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    {"x-user-defined", "x-user-defined"},
};

// ICU converters that implement the Standard's decoders (or come closest).
// Encodings missing here are decoded by hand below.
constexpr std::pair<std::string_view, const char*> kIcuConverters[] = {
    {"IBM866", "ibm-866"},
    {"ISO-8859-2", "ISO-8859-2"},
    {"ISO-8859-3", "ISO-8859-3"},
    {"ISO-8859-4", "ISO-8859-4"},
    {"ISO-8859-5", "ISO-8859-5"},
    {"ISO-8859-6", "ISO-8859-6"},
    {"ISO-8859-7", "ISO-8859-7"},
    {"ISO-8859-8", "ISO-8859-8"},
    {"ISO-8859-8-I", "ISO-8859-8"},  // logical order only matters for display
    {"ISO-8859-10", "ISO-8859-10"},
    {"ISO-8859-13", "ISO-8859-13"},
    {"ISO-8859-14", "ISO-8859-14"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"KOI8-R", "KOI8-R"},
    {"KOI8-U", "KOI8-U"},
    {"macintosh", "macintosh"},
    {"windows-874", "windows-874"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"},
    {"windows-1258", "windows-1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"GBK", "gb18030"},  // the Standard decodes GBK with its gb18030 decoder
    {"gb18030", "gb18030"},
    {"Big5", "ibm-1375"},  // Big5-HKSCS, the Standard's Big5
    {"EUC-JP", "EUC-JP"},
    {"ISO-2022-JP", "ISO-2022-JP"},
    {"Shift_JIS", "windows-31j"},
    {"EUC-KR", "windows-949"},
    {"UTF-16BE", "UTF-16BE"},
    {"UTF-16LE", "UTF-16LE"},
};

// windows-1252 bytes 0x80..0x9F. ICU leaves five of them unmapped; the
// Standard maps those to the C1 controls of the same value.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// ISO-8859-16 bytes 0xA0..0xFF; the platform's ICU data lacks this table.
constexpr std::array<char16_t, 96> kIso885916High = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB,
    0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7,
    0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF};

// U+FFFD in UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Splits the label lists once, on first use; the language makes the initialisation of a local
// static safe across threads. The mapped views point into string literals, so they stay valid for
// the whole run and can be handed to callers.
const std::unordered_map<std::string, std::string_view>& labelTable() {
  static const auto table = [] {
    std::unordered_map<std::string, std::string_view> map;
    for (const auto& [encoding, labels] : kEncodingLabels) {
      std::size_t start = 0;
      while (start < labels.size()) {
        std::size_t end = labels.find(' ', start);
        // The last label has no space behind it; `start` then ends up one past the size, which
        // stops the loop.
        if (end == std::string_view::npos) end = labels.size();
        // Keys are stored as written, so labels in the table must be lower case: encodingForLabel
        // lowers what it looks up. Were a label listed twice, emplace would keep the first.
        map.emplace(std::string(labels.substr(start, end - start)), encoding);
        start = end + 1;
      }
    }
    return map;
  }();
  return table;
}

// The Standard's ASCII whitespace, which leaves out the vertical tab. std::isspace would accept
// that one and depends on the locale.
bool isAsciiWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

std::string_view trimAsciiWhite(std::string_view text) {
  while (!text.empty() && isAsciiWhite(text.front())) text.remove_prefix(1);
  while (!text.empty() && isAsciiWhite(text.back())) text.remove_suffix(1);
  return text;
}

// Changes ASCII letters alone, whatever the locale, so other bytes in a label still have to match
// exactly.
char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Covers code points up to U+FFFF, with no four-byte form. That is enough for the callers here,
// which pass single bytes, 16-bit table entries or values up to U+F7FF. U+20AC, for example, gives
// 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, that is E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Single-byte decoding: ASCII below 0x80, `high` for the bytes from `first` up.
template <std::size_t N>
std::string decodeSingleByte(std::string_view bytes, unsigned first, const std::array<char16_t, N>& high) {
  // The table must reach up to byte 0xFF, so `first` + N has to be 256, as with 0xA0 + 96; a
  // shorter one would be read past its end. Bytes from 0x80 up to `first` become the code point of
  // the same value.
  std::string out;
  // An estimate that saves regrowing; a byte can take up to three in UTF-8, and the string still
  // grows when needed.
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char ch : bytes) {
    auto byte = static_cast<unsigned char>(ch);
    if (byte < first) {
      appendUtf8(out, byte);
    } else {
      appendUtf8(out, high[byte - first]);
    }
  }
  return out;
}

std::string decodeWindows1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (std::size_t i = 0; i < bytes.size();) {
    // ASCII is the same in UTF-8, so a whole run is copied at once and only the byte that ends it
    // is looked up.
    std::size_t run = i;
    while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
    out.append(bytes.data() + i, run - i);
    // The run reached the end, so there is no byte left to read at `run`.
    if (run == bytes.size()) break;
    auto byte = static_cast<unsigned char>(bytes[run]);
    // Byte 0x80 takes entry 0, U+20AC. From 0xA0 up the byte is the code point itself: 0xE9
    // becomes U+00E9.
    appendUtf8(out, byte < 0xA0 ? kWindows1252High[byte - 0x80] : char32_t{byte});
    i = run + 1;
  }
  return out;
}

std::string decodeUserDefined(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    auto byte = static_cast<unsigned char>(ch);
    // The upper half lands in the private use area: 0x80 becomes U+F780 and 0xFF becomes U+F7FF.
    appendUtf8(out, byte < 0x80 ? char32_t{byte} : char32_t{0xF780u + byte - 0x80u});
  }
  return out;
}

// Every malformed or unmapped sequence becomes one U+FFFD; ICU's default would
// give U+001A for some code pages.
void writeReplacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                      UConverterCallbackReason reason, UErrorCode* error) {
  // The higher reasons are reset, close and clone notices, which come with no bytes to replace.
  if (reason > UCNV_IRREGULAR) return;
  static const UChar replacement = 0xFFFD;
  *error = U_ZERO_ERROR;
  // ICU functions return at once when handed a failure code, and the error arrives here set to
  // one. Without the reset above nothing would be written and the conversion would stop at the
  // first bad sequence.
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

using Converter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;

Converter openConverter(const char* name) {
  UErrorCode error = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &error), &ucnv_close);
  // U_FAILURE ignores warnings, so a converter opened with one is kept. An empty result means that
  // ICU does not offer the name.
  if (U_FAILURE(error)) converter.reset();
  return converter;
}

// Gives nullopt when a converter cannot be opened or the conversion fails, so that the caller can
// fall back. Malformed input is no failure here, because writeReplacement deals with it.
std::optional<std::string> decodeWithIcu(std::string_view bytes, const char* converterName) {
  Converter source = openConverter(converterName);
  Converter utf8 = openConverter("UTF-8");
  if (!source || !utf8) return std::nullopt;
  UErrorCode error = U_ZERO_ERROR;
  ucnv_setToUCallBack(source.get(), writeReplacement, nullptr, nullptr, nullptr, &error);
  if (U_FAILURE(error)) return std::nullopt;

  // Straight into UTF-8 through ICU's pivot buffer, in output slices so that
  // bodies beyond ICU's int32_t lengths work too.
  std::string out;
  std::array<UChar, 1 << 14> pivot;
  // These two pointers live outside the loop because UTF-16 units already decoded may still wait
  // in the pivot when an output slice is full; the next round carries on from them.
  UChar* pivotSource = pivot.data();
  UChar* pivotTarget = pivot.data();
  const char* input = bytes.data();
  const char* inputEnd = bytes.data() + bytes.size();
  constexpr std::size_t kSlice = 1 << 20;
  // Passed as ICU's reset argument. Only the first round may reset the converters, since later
  // ones need the state left at the slice boundary. The flush argument is true throughout because
  // all the input is given at once, so a sequence cut off at the end counts as malformed.
  bool first = true;
  do {
    std::size_t used = out.size();
    // Growing may move the buffer, so `target` is worked out anew each round from the length in
    // use.
    out.resize(used + kSlice);
    char* target = out.data() + used;
    // Clears the overflow code of the round before, which would make ICU return without
    // converting.
    error = U_ZERO_ERROR;
    ucnv_convertEx(utf8.get(), source.get(), &target, out.data() + out.size(), &input, inputEnd, pivot.data(),
                   &pivotSource, &pivotTarget, pivot.data() + pivot.size(), first, true, &error);
    first = false;
    // Cuts off the unused part of the slice. An output of 2.5 MiB takes three rounds: two full
    // slices and one trimmed to half.
    out.resize(static_cast<std::size_t>(target - out.data()));
  } while (error == U_BUFFER_OVERFLOW_ERROR);
  if (U_FAILURE(error)) return std::nullopt;
  return out;
}

// UTF-8 has no entry, so it gets null and goes on to the validity check that ends decodeToUtf8.
const char* icuConverterFor(std::string_view encoding) {
  for (const auto& [name, converter] : kIcuConverters) {
    if (name == encoding) return converter;
  }
  return nullptr;
}

}  // namespace

// " Latin1 " is trimmed and lowered to "latin1", which gives "windows-1252". The view returned
// does not depend on `label`.
std::optional<std::string_view> encodingForLabel(std::string_view label) {
  std::string key(trimAsciiWhite(label));
  for (char& c : key) c = asciiLower(c);
  const auto& table = labelTable();
  auto found = table.find(key);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

std::string decodeToUtf8(std::string_view bytes, std::string_view encoding) {
  // A mark wins over the encoding passed in and is taken off, so it does not show up as U+FEFF in
  // the text. The bytes FF FE 41 00 are read as UTF-16LE and give "A", whatever the caller named.
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    encoding = "UTF-8";
    bytes.remove_prefix(3);
  } else if (bytes.starts_with("\xFE\xFF")) {
    encoding = "UTF-16BE";
    bytes.remove_prefix(2);
  } else if (bytes.starts_with("\xFF\xFE")) {
    encoding = "UTF-16LE";
    bytes.remove_prefix(2);
  }

  // The encodings handled in these branches have no entry in kIcuConverters; without a branch
  // their bytes would be treated as UTF-8.
  if (encoding == "windows-1252") return decodeWindows1252(bytes);
  if (encoding == "ISO-8859-16") return decodeSingleByte(bytes, 0xA0, kIso885916High);
  if (encoding == "x-user-defined") return decodeUserDefined(bytes);
  // The replacement encoding stands for labels too dangerous to decode.
  if (encoding == "replacement") return bytes.empty() ? std::string() : std::string(kReplacement);
  if (const char* converter = icuConverterFor(encoding)) {
    // A failed ICU decode is not reported; the bytes go on to the UTF-8 step below.
    if (auto decoded = decodeWithIcu(bytes, converter)) return std::move(*decoded);
  }
  // Reached for UTF-8, for names with no decoder and after an ICU failure.
  return isValidUtf8(bytes) ? std::string(bytes) : sanitizeUtf8(bytes);
}

// Walks the parameters from left to right and answers the first one named charset, in any letter
// case: `text/html; Charset="GBK"; x=1` gives GBK. "charset=" gives an empty text rather than
// nullopt. At the top of each round `at` stands on a separator, on the start of a parameter or at
// the end.
std::optional<std::string> charsetParameter(std::string_view contentType) {
  std::size_t semicolon = contentType.find(';');
  if (semicolon == std::string_view::npos) return std::nullopt;
  // Without a slash before the first semicolon the text is no media type, and its parameters are
  // not trusted.
  if (contentType.substr(0, semicolon).find('/') == std::string_view::npos) return std::nullopt;

  std::size_t at = semicolon + 1;
  while (at < contentType.size()) {
    // Also steps over empty parameters, as in ";;".
    while (at < contentType.size() && (contentType[at] == ' ' || contentType[at] == '\t' || contentType[at] == ';')) {
      ++at;
    }
    std::size_t nameEnd = at;
    while (nameEnd < contentType.size() && contentType[nameEnd] != '=' && contentType[nameEnd] != ';') ++nameEnd;
    std::string name(trimAsciiWhite(contentType.substr(at, nameEnd - at)));
    for (char& c : name) c = asciiLower(c);
    if (nameEnd >= contentType.size() || contentType[nameEnd] == ';') {
      at = nameEnd;  // a parameter without a value
      continue;
    }

    std::string value;
    at = nameEnd + 1;
    while (at < contentType.size() && (contentType[at] == ' ' || contentType[at] == '\t')) ++at;
    if (at < contentType.size() && contentType[at] == '"') {
      ++at;
      while (at < contentType.size() && contentType[at] != '"') {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value. One at the very end stands for itself.
        if (contentType[at] == '\\' && at + 1 < contentType.size()) ++at;
        value += contentType[at++];
      }
      // Skips whatever stands between the closing quote and the next semicolon. Semicolons inside
      // the quotes were already taken as part of the value. If the closing quote is missing, `at`
      // is at the end and find gives npos.
      at = contentType.find(';', at);
      if (at == std::string_view::npos) at = contentType.size();
    } else {
      std::size_t valueEnd = contentType.find(';', at);
      if (valueEnd == std::string_view::npos) valueEnd = contentType.size();
      value = std::string(trimAsciiWhite(contentType.substr(at, valueEnd - at)));
      at = valueEnd;
    }
    // Tested only after the value has been consumed, so other parameters are stepped over whole.
    // The first charset settles it, even if its label turns out to be unknown.
    if (name == "charset") return value;
  }
  return std::nullopt;
}

std::string decodeBody(std::string_view bytes, std::string_view contentType) {
  std::string_view encoding = "UTF-8";
  if (auto charset = charsetParameter(contentType)) {
    // A label the table does not know leaves UTF-8 in place.
    if (auto known = encodingForLabel(*charset)) encoding = *known;
  }
  return decodeToUtf8(bytes, encoding);
}

// Gives the same text as the overload above, but moves the caller's buffer out instead of copying
// it when the bytes are already valid UTF-8.
std::string decodeBody(std::string&& bytes, std::string_view contentType) {
  std::optional<std::string_view> encoding;
  if (auto charset = charsetParameter(contentType)) encoding = encodingForLabel(*charset);
  const bool utf8 = !encoding || *encoding == "UTF-8";
  // A marked body needs the full path even when it is valid UTF-8, since the mark has to be
  // removed and may change the encoding.
  const bool marked = std::string_view(bytes).starts_with("\xEF\xBB\xBF") ||
                      std::string_view(bytes).starts_with("\xFE\xFF") ||
                      std::string_view(bytes).starts_with("\xFF\xFE");
  if (utf8 && !marked && isValidUtf8(bytes)) return std::move(bytes);
  std::string decoded = decodeBody(std::string_view(bytes), contentType);
  // Swapping with an empty string releases the raw body's memory at once; clear() would typically
  // keep the capacity allocated.
  std::string().swap(bytes);
  return decoded;
}

}  // namespace zindra
