#include "bridge/engine_commands.h"

#include "bridge/arguments.h"
#include "bridge/engine_parts.h"
#include "bridge/run_pricing.h"
#include "bridge/stored_keys.h"
#include "brains/model_catalog.h"
#include "core/country.h"
#include "core/errors.h"
#include "core/text.h"
#include "host/curl_http_client.h"
#include "report/report_model.h"
#include "research/run.h"
#include "research/word_pack.h"

namespace zindra {

namespace {

Json pickerWithCount(const std::vector<ModelEntry>& models, const std::string& defaultModel) {
  Json picker = pickerJson(models, defaultModel);
  picker["count"] = models.size();
  return picker;
}

// The picker when the live catalogue cannot be had: the built-in list, with
// the error line for the form to show.
Json builtInPicker(const std::string& currentId, std::exception_ptr failure) {
  const std::vector<ModelEntry>& builtIn = builtInModels();
  Json picker = pickerWithCount(builtIn, currentId.empty() ? pickDefaultModel(builtIn) : currentId);
  picker["error"] = redactStoredKeys(userMessage(failure));
  return picker;
}

}  // namespace

Json EngineCommands::expandWordPack(const Json& json) {
  Arguments args("expand_word_pack", json);
  Country country = countryOrRefuse(args.text("country"));
  const std::string keyword = trimWhite(args.text("keyword"));
  checkKeywordLength(keyword);
  RegisteredRun run(runs_, args.optionalText("runId"));
  CurlHttpClient http;
  auto brain = makeBrain(brainSettingFromJson(args.optionalObject("brain")), http);
  return toJson(zindra::expandWordPack(keyword, country, *brain, run.signal()));
}

Json EngineCommands::runResearch(const Json& json) {
  Arguments args("run_research", json);
  std::string runId = args.text("runId");
  std::string keyword = trimWhite(args.text("keyword"));
  Country country = countryOrRefuse(args.text("country"));
  std::optional<WordPack> wordPack = wordPackArgument(args.optionalObject("wordPack"));
  checkKeywordLength(keyword);
  RegisteredRun run(runs_, runId);
  CurlHttpClient http;
  ResearchSession session = researchWith(
      RunSettings{
          .country = country,
          .keyword = keyword,
          .wordPack = std::move(wordPack),
          .source = sourceSettingFromJson(args.optionalObject("source")),
          .brain = brainSettingFromJson(args.optionalObject("brain")),
          .signal = run.signal(),
          .onProgress =
              [&](const ProgressEvent& event) {
                if (events_) events_("progress", Json{{"runId", runId}, {"event", toJson(event)}});
              },
          .parallel = args.optionalIntegerIn("parallel", 1, maxParallelCalls).value_or(defaultParallelCalls),
          .onEstimate =
              [&](const RunEstimate& estimate, int videos) {
                if (events_) {
                  events_("estimate", Json{{"runId", runId}, {"videos", videos}, {"summary", estimateSummary(estimate)}});
                }
              },
      },
      http);
  auto [kept, recordError] = history_->record(std::move(session));
  Json view = runView(kept);
  if (recordError) view["recordError"] = *recordError;
  return view;
}

Json EngineCommands::estimateRun(const Json& json) {
  Arguments args("estimate_run", json);
  Country country = countryOrRefuse(args.text("country"));
  const std::string keyword = trimWhite(args.text("keyword"));
  checkKeywordLength(keyword);
  std::optional<WordPack> wordPack = wordPackArgument(args.optionalObject("wordPack"));
  CurlHttpClient http;
  const RunEstimate estimate =
      estimateFor(brainSettingFromJson(args.optionalObject("brain")), sourceSettingFromJson(args.optionalObject("source")),
                  keyword, countryCode(country), std::move(wordPack), http);
  // The line the run controller shows during the countdown, worded once here.
  Json answer = toJson(estimate);
  answer["summary"] = estimateSummary(estimate);
  return answer;
}

Json EngineCommands::abortRun(const Json& json) {
  Arguments args("abort_run", json);
  runs_.abort(args.text("runId"));
  return Json();
}

Json EngineCommands::askFollowUp(const Json& json) {
  Arguments args("ask_follow_up", json);
  const std::optional<std::string> id = args.optionalText("id");
  const std::string question = args.text("question");
  RegisteredRun run(runs_, args.optionalText("runId"));
  ResearchSession session = id ? history_->open(*id).session : sessionArgument(args.object("session"));
  CurlHttpClient http;
  auto brain = makeBrain(brainSettingFromJson(args.optionalObject("brain")), http);
  ResearchSession answered = zindra::askFollowUp(session, question, *brain, run.signal());
  if (!id) return toJson(answered);
  auto [kept, recordError] = history_->record(std::move(answered));
  Json reply{{"answer", kept.session.messages.empty() ? "" : kept.session.messages.back().content},
             {"report", toJson(buildReportModel(kept.session))}};
  if (recordError) reply["recordError"] = *recordError;
  return reply;
}

Json EngineCommands::probeSource(const Json& json) {
  Arguments args("probe_source", json);
  RegisteredRun run(runs_, args.optionalText("runId"));
  CurlHttpClient http;
  return toJson(openSourceFor(sourceSettingFromJson(args.object("source")), http, run.signal()).probe);
}

Json EngineCommands::modelCatalog(const Json& json) {
  Arguments args("model_catalog", json);
  RegisteredRun run(runs_, args.optionalText("runId"));
  std::string currentId = args.optionalText("currentId").value_or("");
  std::optional<std::string> typedKey = args.optionalText("apiKey");
  try {
    CurlHttpClient http;
    std::vector<ModelEntry> models =
        fetchModelCatalog(typedKey ? *typedKey : storedKey("openrouter_key"), http, currentId, run.signal());
    return pickerWithCount(models, pickDefaultModel(models, currentId));
  } catch (const AbortError&) {
    throw;
  } catch (...) {
    return builtInPicker(currentId, std::current_exception());
  }
}

Json EngineCommands::reportModel(const Json& json) {
  Arguments args("report_model", json);
  return toJson(buildReportModel(sessionArgument(args.object("session"))));
}

}  // namespace zindra
