// priceLabel. Prices arrive as decimal texts in dollars per token
// ("0.00000075"); multiplying their binary neighbours by a million and
// rounding that (0.7499999…) would print the wrong cent now and then, so the
// label is worked out on the decimal digits instead.
#include <charconv>
#include <cmath>
#include <string>

#include "brains/model_catalog.h"

namespace zindra {

namespace {

// A positive number as its decimal digits (no leading zero) times ten to
// `exponent`: 0.75 is {"75", -2}.
struct Decimal {
  std::string digits;
  int exponent = 0;

  // Ten to this is the place of the leading digit: 0 for 7.5, -3 for 0.0025.
  int leadingPlace() const { return exponent + static_cast<int>(digits.size()) - 1; }
};

// The shortest decimal that reads back as `value`, which is the text the
// gateway sent.
Decimal decimalOf(double value) {
  char buffer[64];
  auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));  // such as "7.5e-07"
  std::size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  std::string_view power = text.substr(e + 1);
  if (!power.empty() && power.front() == '+') power.remove_prefix(1);
  int exponent = 0;
  std::from_chars(power.data(), power.data() + power.size(), exponent);

  Decimal out;
  for (char c : mantissa) {
    if (c != '.') out.digits += c;
  }
  std::size_t dot = mantissa.find('.');
  int fractionDigits = dot == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - dot - 1);
  out.exponent = exponent - fractionDigits;
  return out;
}

void incrementDigits(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The number rounded half up to `places` decimals, as the digits of the
// whole number (number × 10^places).
std::string roundedDigits(const Decimal& number, int places) {
  int shift = number.exponent + places;
  if (shift >= 0) return number.digits + std::string(static_cast<std::size_t>(shift), '0');
  auto dropped = static_cast<std::size_t>(-shift);
  if (dropped > number.digits.size()) return "0";
  std::string kept = number.digits.substr(0, number.digits.size() - dropped);
  bool roundUp = number.digits[number.digits.size() - dropped] >= '5';
  if (kept.empty()) kept.push_back('0');
  if (roundUp) incrementDigits(kept);
  return kept;
}

// Digits of number × 10^places written with `places` decimals.
std::string withDecimals(std::string digits, int places) {
  auto fraction = static_cast<std::size_t>(places);
  if (digits.size() <= fraction) digits.insert(0, fraction + 1 - digits.size(), '0');
  // The fill form of insert: GCC 12 misreads the pointer form as an
  // overlapping copy (-Wrestrict) once inlined.
  if (places > 0) digits.insert(digits.size() - fraction, 1, '.');
  return digits;
}

}  // namespace

std::string priceLabel(double pricePerToken) {
  if (std::isnan(pricePerToken) || pricePerToken <= 0) return "免费";
  if (std::isinf(pricePerToken)) return "$Infinity/M";
  Decimal perMillion = decimalOf(pricePerToken);
  perMillion.exponent += 6;

  std::string amount;
  int lead = perMillion.leadingPlace();
  if (lead <= -3) {  // below 0.01: two significant digits, trailing zero kept
    int places = 1 - lead;
    std::string digits = roundedDigits(perMillion, places);
    if (digits.size() > 2) {  // 0.00999 rounded up to 0.0100: still two digits
      digits.pop_back();
      --places;
    }
    amount = withDecimals(digits, places);
  } else if (lead <= 0) {  // below 10
    amount = withDecimals(roundedDigits(perMillion, 2), 2);
  } else {
    amount = roundedDigits(perMillion, 0);
  }
  return "$" + amount + "/M";
}

}  // namespace zindra
