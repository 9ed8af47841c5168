#include "history/session_secrets.h"

#include "core/secret_redaction.h"

namespace zindra {

namespace {

void redactTexts(Json& value, const std::vector<std::string>& secrets) {
  if (value.is_string()) {
    value = redactSecrets(value.get_ref<const std::string&>(), secrets);
  } else if (value.is_structured()) {
    for (Json& item : value) redactTexts(item, secrets);
  }
}

}  // namespace

void redactSessionSecrets(ResearchSession& session, const std::vector<std::string>& secrets) {
  for (std::string& gap : session.brief.gaps) gap = redactSecrets(gap, secrets);
  session.brief.markdown = redactSecrets(session.brief.markdown, secrets);
  if (session.coverage) redactTexts(*session.coverage, secrets);
  if (session.runCost) redactTexts(*session.runCost, secrets);
}

}  // namespace zindra
