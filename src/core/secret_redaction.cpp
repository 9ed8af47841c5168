/*
 * Masks credentials in a text in two passes: first the values the caller lists, then whatever
 * follows "bearer ", listed or not. Both passes edit one working copy, and the mark they write
 * holds no token character, so the second pass leaves the first one's marks alone.
 * authorizationSecrets builds such a list from a header value, and redactJsonTexts runs the same
 * masking over the texts of a JSON value.
 */
#include "core/secret_redaction.h"

#include <algorithm>

#include "core/json_fields.h"
#include "core/text.h"

namespace zindra {

namespace {

constexpr std::size_t shortestSecret = 8;

void maskValue(std::string& text, const std::string& secret) {
  if (secret.size() < shortestSecret) return;
  for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
    text.replace(at, secret.size(), redactedMark);
    // Steps over the mark just written, so that the search resumes in text not yet looked at.
    at += sizeof redactedMark - 1;
  }
}

// The characters of a bearer token (RFC 6750's b64token); anything else, a
// bracket or a quote around it included, ends the token.
bool endsToken(char c) {
  const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  return !alphanumeric && c != '-' && c != '.' && c != '_' && c != '~' && c != '+' && c != '/' && c != '=';
}

bool matchesBearer(std::string_view text, std::size_t at) {
  static constexpr std::string_view word = "bearer ";
  // `at` must not exceed the text's size, or this subtraction would wrap round.
  if (text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = text[at + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

void maskBearerTokens(std::string& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!matchesBearer(text, at)) continue;
    std::size_t start = at + 7;
    while (start < text.size() && text[start] == ' ') ++start;
    std::size_t end = start;
    while (end < text.size() && !endsToken(text[end])) ++end;
    // An empty token is passed by: in "Bearer ***" the asterisk ends the token where it starts. A
    // token has no least length, so "bearer of" becomes "bearer ***".
    if (end == start || text.compare(start, end - start, redactedMark) == 0) continue;
    text.replace(start, end - start, redactedMark);
    at = start;
  }
}

}  // namespace

std::string redactSecrets(std::string_view text, const std::vector<std::string>& secrets) {
  std::string out(text);
  // Longer values first, so that a key containing another is masked whole.
  std::vector<const std::string*> ordered;
  for (const std::string& secret : secrets) ordered.push_back(&secret);
  std::sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) { return a->size() > b->size(); });
  for (const std::string* secret : ordered) maskValue(out, *secret);
  maskBearerTokens(out);
  return out;
}

std::string redactedExcerpt(std::string_view text, std::size_t units, const std::vector<std::string>& secrets) {
  std::size_t longest = 0;
  for (const std::string& secret : secrets) longest = std::max(longest, secret.size());
  // A secret that starts inside the excerpt ends at most `longest` bytes on.
  const std::string window = utf16Prefix(text, units + longest);
  return utf16Prefix(redactSecrets(window, secrets), units);
}

void redactJsonTexts(Json& value, const std::vector<std::string>& secrets) {
  // redactSecrets copies its input before editing, so the same string can be source and target.
  forEachText(value, [&](std::string& text) { text = redactSecrets(text, secrets); });
}

std::vector<std::string> authorizationSecrets(std::string_view authorization) {
  const std::string value = trimWhite(authorization);
  std::vector<std::string> secrets;
  if (value.empty()) return secrets;
  secrets.push_back(value);
  // "Token abc12345" yields itself and "abc12345"; a value without a blank or tab inside yields
  // only itself.
  const std::size_t gap = value.find_first_of(" \t");
  if (gap != std::string::npos) {
    std::string credential = trimWhite(std::string_view(value).substr(gap));
    if (!credential.empty()) secrets.push_back(std::move(credential));
  }
  return secrets;
}

}  // namespace zindra
