#include "app/content_policy.h"

namespace zindra {

namespace {

std::string attributeText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string withPolicyMeta(std::string_view html) {
  const std::string meta =
      "<meta http-equiv=\"Content-Security-Policy\" content=\"" + attributeText(pageContentPolicy) + "\">";
  constexpr std::string_view head = "<head>";
  std::size_t at = html.find(head);
  // A page without a head element gets the meta first of all: the policy
  // still comes before anything it governs.
  at = at == std::string_view::npos ? 0 : at + head.size();
  std::string out;
  out.reserve(html.size() + meta.size());
  out.append(html.substr(0, at)).append(meta).append(html.substr(at));
  return out;
}

}  // namespace zindra
