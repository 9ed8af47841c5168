/*
 * Carries out the engine's commands: decoded arguments become settings for the engine, and its
 * results go back as JSON. A command that can be stopped holds a RegisteredRun while it works, so
 * abortRun, called on another thread, fires the token whose signal the engine was handed. New runs
 * and follow-ups on stored runs then pass through history_, which hands back the kept run, plus an
 * error line when the store refused it, so the user still gets the answer.
 */
#include "bridge/engine_commands.h"

#include "assembly/engine_parts.h"
#include "assembly/run_pricing.h"
#include "assembly/stored_keys.h"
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
  // A chosen model stays the default without being looked up in the list: currentId "x" gives "x",
  // and only an empty id gets a default picked from the built-in models.
  Json picker = pickerWithCount(builtIn, currentId.empty() ? pickDefaultModel(builtIn) : currentId);
  picker["error"] = redactStoredKeys(userMessage(failure));
  return picker;
}

}  // namespace

Json EngineCommands::expandWordPack(const WordPackArgs& args) {
  Country country = countryOrRefuse(args.country.value);
  const std::string keyword = trimWhite(args.keyword);
  checkKeywordLength(keyword);
  // Declared ahead of the client and the brain, so it is destroyed after them and the id stays
  // taken until both are gone.
  RegisteredRun run(runs_, args.runId);
  CurlHttpClient http;
  auto brain = makeBrain(brainSettingFromJson(args.brain.orEmpty()), http);
  return toJson(zindra::expandWordPack(keyword, country, *brain, run.signal()));
}

Json EngineCommands::runResearch(const RunResearchArgs& args) {
  const std::string& runId = args.runId;
  std::string keyword = trimWhite(args.keyword);
  Country country = countryOrRefuse(args.country.value);
  std::optional<WordPack> wordPack = wordPackArgument(args.wordPack.orEmpty());
  checkKeywordLength(keyword);
  // The checks above come first, so a refused keyword or country never takes the id; an id already
  // in flight throws here.
  RegisteredRun run(runs_, runId);
  CurlHttpClient http;
  ResearchSession session = researchWith(
      RunSettings{
          .country = country,
          .keyword = keyword,
          .wordPack = std::move(wordPack),
          .source = sourceSettingFromJson(args.source.orEmpty()),
          .brain = brainSettingFromJson(args.brain.orEmpty()),
          .signal = run.signal(),
          .onProgress =
              [&](const ProgressEvent& event) {
                // An empty sink would throw when called, hence the test. runId is captured by
                // reference and lasts as long as args.
                if (events_) events_("progress", Json{{"runId", runId}, {"event", toJson(event)}});
              },
          .parallel = args.parallel.value.value_or(defaultParallelCalls),
          .onEstimate =
              [&](const RunEstimate& estimate, int videos) {
                if (events_) {
                  events_("estimate", Json{{"runId", runId}, {"videos", videos}, {"summary", estimateSummary(estimate)}});
                }
              },
      },
      http);
  auto [kept, recordError] = history_->record(std::move(session));
  Json view = std::move(kept.view);
  if (recordError) view["recordError"] = *recordError;
  return view;
}

Json EngineCommands::estimateRun(const EstimateRunArgs& args) {
  Country country = countryOrRefuse(args.country.value);
  const std::string keyword = trimWhite(args.keyword);
  checkKeywordLength(keyword);
  std::optional<WordPack> wordPack = wordPackArgument(args.wordPack.orEmpty());
  CurlHttpClient http;
  const RunEstimate estimate =
      estimateFor(brainSettingFromJson(args.brain.orEmpty()), sourceSettingFromJson(args.source.orEmpty()), keyword,
                  countryCode(country), std::move(wordPack), http);
  // The line the run controller shows during the countdown, worded once here.
  Json answer = toJson(estimate);
  answer["summary"] = estimateSummary(estimate);
  return answer;
}

Json EngineCommands::abortRun(const AbortRunArgs& args) {
  runs_.abort(args.runId);
  return Json();
}

Json EngineCommands::askFollowUp(const FollowUpArgs& args) {
  const std::optional<std::string>& id = args.id;
  // Without a stored run's id, the session is required.
  if (!id && !args.session.value) Arguments(commands::askFollowUp.name, Json::object()).missing("session", "对象");
  RegisteredRun run(runs_, args.runId);
  // With both given, the id wins and the session is ignored. The dereference relies on the check
  // above having thrown when neither was there.
  ResearchSession session = id ? history_->open(*id).session : sessionArgument(*args.session.value);
  CurlHttpClient http;
  auto brain = makeBrain(brainSettingFromJson(args.brain.orEmpty()), http);
  ResearchSession answered = zindra::askFollowUp(session, args.question, *brain, run.signal());
  if (!id) return toJson(answered);
  auto [kept, recordError] = history_->record(std::move(answered));
  Json reply{{"answer", kept.session.messages.empty() ? "" : kept.session.messages.back().content},
             {"report", kept.view["report"]}};
  if (recordError) reply["recordError"] = *recordError;
  return reply;
}

Json EngineCommands::probeSource(const ProbeSourceArgs& args) {
  RegisteredRun run(runs_, args.runId);
  CurlHttpClient http;
  // Only the probe is kept: the opened source is a temporary that goes at the end of this
  // statement, while http and the signal it was given are still alive.
  return toJson(openSourceFor(sourceSettingFromJson(args.source.value), http, run.signal()).probe);
}

Json EngineCommands::modelCatalog(const ModelCatalogArgs& args) {
  // Outside the try, so an id already in flight is reported as an error and not turned into the
  // built-in list.
  RegisteredRun run(runs_, args.runId);
  std::string currentId = args.currentId.value_or("");
  const std::optional<std::string>& typedKey = args.apiKey;
  try {
    CurlHttpClient http;
    // A typed key is used even when it is empty; only a missing one falls back to the stored key.
    std::vector<ModelEntry> models =
        fetchModelCatalog(typedKey ? *typedKey : storedKey("openrouter_key"), http, currentId, run.signal());
    return pickerWithCount(models, pickDefaultModel(models, currentId));
  } catch (const AbortError&) {
    // Has to come before the catch-all, or a stop would answer with the built-in list.
    throw;
  } catch (...) {
    return builtInPicker(currentId, std::current_exception());
  }
}

Json EngineCommands::reportModel(const ReportModelArgs& args) {
  return toJson(buildReportModel(sessionArgument(args.session.value)));
}

}  // namespace zindra
