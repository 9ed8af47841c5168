#include "app/gtk/bridge_protocol.h"

namespace zindra {

std::optional<BridgeCall> parseBridgeCall(std::string_view text, std::string& problem) {
  Json message;
  try {
    message = parseJson(text);
  } catch (const std::exception& e) {
    problem = std::string("不是有效的 JSON：") + e.what();
    return std::nullopt;
  }
  if (!message.is_object()) {
    problem = "不是 JSON 对象";
    return std::nullopt;
  }
  auto id = message.find("id");
  if (id == message.end() || !(id->is_number() || id->is_string())) {
    problem = "没有可以回复的 id";
    return std::nullopt;
  }
  // A missing name or arguments that are no object are the dispatcher's to
  // refuse, in the same words as on every other transport.
  BridgeCall call{*id, {}, Json::object()};
  auto cmd = message.find("cmd");
  if (cmd != message.end() && cmd->is_string()) call.cmd = cmd->get<std::string>();
  auto args = message.find("args");
  if (args != message.end() && !args->is_null()) call.args = *args;
  return call;
}

std::string scriptJson(const Json& value) {
  std::string text = compactJson(value);
  // Both characters are E2 80 A8/A9 in UTF-8, and only ever occur inside
  // strings, where the \u escape means the same.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
        (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string replyScript(const Json& id, const CommandOutcome& outcome) {
  return "window.__zindra.reply(" + scriptJson(id) + "," + scriptJson(replyEnvelope(outcome)) + ");";
}

std::string eventScript(std::string_view name, const Json& payload) {
  return "window.__zindra.event(" + scriptJson(Json(std::string(name))) + "," + scriptJson(payload) + ");";
}

}  // namespace zindra
