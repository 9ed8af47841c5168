#include "bridge/engine_commands.h"

#include <map>
#include <memory>
#include <mutex>

#include "bridge/arguments.h"
#include "brains/model_catalog.h"
#include "bridge/engine_parts.h"
#include "bridge/stored_keys.h"
#include "core/errors.h"
#include "core/text.h"
#include "host/curl_http_client.h"
#include "host/host_shutdown.h"
#include "report/report_model.h"
#include "research/run.h"
#include "research/word_pack.h"

namespace zindra {

namespace {

// The stop tokens of the runs in flight, by run id.
class RunRegistry {
 public:
  std::shared_ptr<CancelToken> start(const std::string& runId) {
    std::lock_guard lock(mutex_);
    auto [it, added] = runs_.emplace(runId, std::make_shared<CancelToken>());
    if (!added) throw std::runtime_error("研究 " + runId + " 已经在进行中。");
    return it->second;
  }
  void finish(const std::string& runId) {
    std::lock_guard lock(mutex_);
    runs_.erase(runId);
  }
  // A run that has already ended is nothing to stop.
  void abort(const std::string& runId) {
    std::shared_ptr<CancelToken> token;
    {
      std::lock_guard lock(mutex_);
      if (auto it = runs_.find(runId); it != runs_.end()) token = it->second;
    }
    if (token) token->fire();
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<CancelToken>> runs_;
};

// Holds a run id registered for as long as its command runs. The host's
// shutdown stops the run as its own stop would.
class RegisteredRun {
 public:
  RegisteredRun(RunRegistry& registry, std::optional<std::string> runId) : registry_(registry), runId_(std::move(runId)) {
    if (!runId_) return;
    token_ = registry_.start(*runId_);
    shutdown_.emplace(&hostShutdown(), [token = token_] { token->fire(); });
  }
  ~RegisteredRun() {
    if (runId_) registry_.finish(*runId_);
  }
  RegisteredRun(const RegisteredRun&) = delete;
  RegisteredRun& operator=(const RegisteredRun&) = delete;
  Signal signal() const { return token_.get(); }

 private:
  RunRegistry& registry_;
  std::optional<std::string> runId_;
  std::shared_ptr<CancelToken> token_;
  std::optional<CancelCallback> shutdown_;
};

// An engine command fails with the one line the user sees.
Command engineCommand(CommandRun run, std::function<Json(const Json&)> body) {
  return Command{run, [body = std::move(body)](const Json& args) -> Json {
                   try {
                     return body(args);
                   } catch (const ArgumentError&) {
                     throw;
                   } catch (...) {
                     throw std::runtime_error(userMessage(std::current_exception()));
                   }
                 }};
}

}  // namespace

void addEngineCommands(CommandTable& table, EventSink events) {
  auto registry = std::make_shared<RunRegistry>();

  table["expand_word_pack"] = engineCommand(CommandRun::worker, [registry](const Json& json) {
    Arguments args("expand_word_pack", json);
    RegisteredRun run(*registry, args.optionalText("runId"));
    CurlHttpClient http;
    auto brain = makeBrain(brainSettingFromJson(args.optionalObject("brain")), http);
    return toJson(expandWordPack(trimWhite(args.text("keyword")), args.text("country"), *brain, run.signal()));
  });

  table["run_research"] = engineCommand(CommandRun::worker, [registry, events](const Json& json) {
    Arguments args("run_research", json);
    std::string runId = args.text("runId");
    std::string keyword = trimWhite(args.text("keyword"));
    std::string country = args.text("country");
    Json packJson = args.optionalObject("wordPack");
    std::optional<WordPack> wordPack;
    if (!packJson.empty()) wordPack = wordPackFromJson(packJson);
    RegisteredRun run(*registry, runId);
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
                  if (events) events("progress", Json{{"runId", runId}, {"event", toJson(event)}});
                },
        },
        http);
    return toJson(session);
  });

  table["abort_run"] = engineCommand(CommandRun::quick, [registry](const Json& json) {
    Arguments args("abort_run", json);
    registry->abort(args.text("runId"));
    return Json();
  });

  table["ask_follow_up"] = engineCommand(CommandRun::worker, [registry](const Json& json) {
    Arguments args("ask_follow_up", json);
    RegisteredRun run(*registry, args.optionalText("runId"));
    ResearchSession session = sessionFromJson(args.object("session"));
    CurlHttpClient http;
    auto brain = makeBrain(brainSettingFromJson(args.optionalObject("brain")), http);
    return toJson(askFollowUp(session, args.text("question"), *brain, run.signal()));
  });

  table["probe_source"] = engineCommand(CommandRun::worker, [](const Json& json) {
    Arguments args("probe_source", json);
    CurlHttpClient http;
    return toJson(openSourceFor(sourceSettingFromJson(args.object("source")), http).probe);
  });

  // The picker's groups and default. On any failure the built-in list stands
  // in, with the error line for the form to show.
  table["model_catalog"] = engineCommand(CommandRun::worker, [registry](const Json& json) {
    Arguments args("model_catalog", json);
    RegisteredRun run(*registry, args.optionalText("runId"));
    std::string currentId = args.optionalText("currentId").value_or("");
    std::optional<std::string> typedKey = args.optionalText("apiKey");
    try {
      CurlHttpClient http;
      std::vector<ModelEntry> models =
          fetchModelCatalog(typedKey ? *typedKey : storedKey("openrouter_key"), http, currentId, run.signal());
      Json picker = pickerJson(models, pickDefaultModel(models, currentId));
      picker["count"] = models.size();
      return picker;
    } catch (const AbortError&) {
      throw;
    } catch (...) {
      const std::vector<ModelEntry>& builtIn = builtInModels();
      Json picker = pickerJson(builtIn, currentId.empty() ? pickDefaultModel(builtIn) : currentId);
      picker["count"] = builtIn.size();
      picker["error"] = userMessage(std::current_exception());
      return picker;
    }
  });

  table["report_model"] = engineCommand(CommandRun::worker, [](const Json& json) {
    Arguments args("report_model", json);
    return toJson(buildReportModel(sessionFromJson(args.object("session"))));
  });
}

}  // namespace zindra
