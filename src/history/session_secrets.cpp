#include "history/session_secrets.h"

#include "core/secret_redaction.h"

namespace zindra {

void redactSessionSecrets(ResearchSession& session, const std::vector<std::string>& secrets) {
  for (std::string& gap : session.brief.gaps) gap = redactSecrets(gap, secrets);
  session.brief.markdown = redactSecrets(session.brief.markdown, secrets);
  // The brief is also the thread's first message.
  if (!session.messages.empty()) session.messages.front().content = session.brief.markdown;
  if (session.coverage) redactJsonTexts(*session.coverage, secrets);
  if (session.runCost) redactJsonTexts(*session.runCost, secrets);
}

}  // namespace zindra
