/*
 * Turns a brain's name or setting into a ready object. brainKindOf maps the three exact names to a
 * BrainKind, and createBrain switches on that kind, checks that the service the brain depends on
 * is present, and hands ownership of the new brain to the caller. Each refusal is a ZindraError
 * with the code "brain_missing", so callers can handle them alike.
 */
#include "brains/brain_factory.h"

#include "brains/demo_brain.h"
#include "brains/openrouter_brain.h"
#include "core/errors.h"
#include "core/text.h"

namespace zindra {

BrainKind brainKindOf(std::string_view name) {
  if (name == "demo") return BrainKind::demo;
  if (name == "openrouter") return BrainKind::openrouter;
  if (name == "cli") return BrainKind::cli;
  throw ZindraError("brain_missing", "不认识的脑子类型" + quotedInput(name) + "：只能是 demo、openrouter 或 cli。");
}

std::unique_ptr<Brain> createBrain(const BrainSetting& setting, const BrainServices& services) {
  switch (setting.kind) {
    case BrainKind::demo:
      return std::make_unique<DemoBrain>();
    case BrainKind::cli:
      // An empty std::function tests false. Checking it here reports the gap at creation rather
      // than as std::bad_function_call on the first run.
      if (setting.cli.empty() || !services.runCli) throw ZindraError("brain_missing", "还没有选择本机 CLI。");
      return std::make_unique<CliBrain>(setting.cli, services.runCli);
    case BrainKind::openrouter:
      if (!services.http) throw ZindraError("brain_missing", "还没有配置脑子：请粘贴 OpenRouter API Key。");
      // The brain itself trims the model and falls back to the default one.
      return std::make_unique<OpenRouterBrain>(setting.apiKey.value_or(""), setting.model, *services.http);
  }
  // Reached only if the kind holds a value outside the three enumerators, for instance after a
  // cast.
  throw ZindraError("brain_missing", "还没有配置脑子。");
}

}  // namespace zindra
