#include "history/session_secrets.h"

#include "core/secret_redaction.h"

namespace zindra {

void redactSessionSecrets(ResearchSession& session, const std::vector<std::string>& secrets) {
  auto redact = [&](std::string& text) { text = redactSecrets(text, secrets); };
  for (std::string& gap : session.brief.gaps) redact(gap);
  redact(session.brief.markdown);
  // The brief also opens the thread, as its first message.
  if (!session.messages.empty()) redact(session.messages.front().content);
  // A failure's line in the coverage, or anything a later version keeps in
  // the evidence, may echo a key.
  forEachText(session.coverage, redact);
  forEachText(session.runCost, redact);
}

}  // namespace zindra
