#include "brains/brain_factory.h"

#include "brains/demo_brain.h"
#include "brains/openrouter_brain.h"
#include "core/errors.h"

namespace zindra {

std::unique_ptr<Brain> createBrain(const BrainConfig& config) {
  if (config.demo) return std::make_unique<DemoBrain>();
  if (config.source == "cli") {
    if (!config.cli || config.cli->empty() || !config.runCli) {
      throw ZindraError("brain_missing", "还没有选择本机 CLI。");
    }
    return std::make_unique<CliBrain>(*config.cli, config.runCli);
  }
  if (!config.http) throw ZindraError("brain_missing", "还没有配置脑子：请粘贴 OpenRouter API Key。");
  // The brain itself trims the model and falls back to the default one.
  return std::make_unique<OpenRouterBrain>(config.apiKey.value_or(""), config.model.value_or(""), *config.http);
}

}  // namespace zindra
