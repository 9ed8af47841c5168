#pragma once
// The wire format between the web view's page and the native side. The page
// posts one JSON text per call, {id, cmd, args}; the native side answers by
// running `window.__zindra.reply(ID, ENVELOPE)` in the page and announces
// events with `window.__zindra.event(NAME, PAYLOAD)`. Knows nothing of GTK.
#include <optional>
#include <string>
#include <string_view>

#include "bridge/command_outcome.h"
#include "core/json.h"

namespace zindra {

struct BridgeCall {
  Json id;           // a number or a text, echoed back untouched
  std::string cmd;   // empty when the message named no command
  Json args;         // as sent; an empty object when absent or null
};

// The call in a posted message, or none (with the reason in `problem`) when
// the text is not a JSON object with an id: such a message cannot be answered.
std::optional<BridgeCall> parseBridgeCall(std::string_view text, std::string& problem);

// JSON text that is also safe as JavaScript source: U+2028 and U+2029, legal
// raw in JSON strings but line breaks to older script parsers, are escaped.
std::string scriptJson(const Json& value);

std::string replyScript(const Json& id, const CommandOutcome& outcome);
std::string eventScript(std::string_view name, const Json& payload);

}  // namespace zindra
