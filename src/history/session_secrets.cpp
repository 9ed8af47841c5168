#include "history/session_secrets.h"

#include "core/secret_redaction.h"

namespace zindra {

void redactSessionSecrets(ResearchSession& session, const std::vector<std::string>& secrets) {
  for (std::string& gap : session.brief.gaps) gap = redactSecrets(gap, secrets);
  session.brief.markdown = redactSecrets(session.brief.markdown, secrets);
  // The brief is also the thread's first message.
  if (!session.messages.empty()) session.messages.front().content = session.brief.markdown;
  // A failure's line in the coverage, or anything a later version keeps in
  // the evidence, may echo a key.
  auto redact = [&](std::string& text) { text = redactSecrets(text, secrets); };
  forEachText(session.coverage, redact);
  forEachText(session.runCost, redact);
}

}  // namespace zindra
