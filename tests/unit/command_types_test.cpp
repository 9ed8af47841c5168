// The command declarations against the UI's command map: the map in the UI
// is the one the declarations print, every page command's arguments as the
// map types them are what the native side decodes, and every page command's
// answer, from a real run of it, is what the map says it answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bridge/command_declarations.h"
#include "bridge/command_table.h"
#include "bridge/command_typescript.h"
#include "support/fake_tool_home.h"
#include "support/typescript_check.h"

namespace zindra {
namespace {

namespace fs = std::filesystem;

// The path comes from a macro set by the build, so the tests do not depend on the working
// directory.
const fs::path uiDir = ZINDRA_UI_DIR;

// Binary mode keeps line endings as they are for the exact comparison below. A file that cannot be
// opened gives an empty string, not an error.
std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The declarations are a tuple of differing types, so visit must be a generic callable. The comma
// fold calls it once for each, from left to right.
template <typename F>
void forEachPageCommand(F&& visit) {
  std::apply([&](const auto&... declaration) { (visit(declaration), ...); }, commands::forThePage);
}

// Page commands come first, then those for scripts. visit is used twice, so it is passed on as an
// lvalue and never forwarded.
template <typename F>
void forEachDeclaration(F&& visit) {
  forEachPageCommand(visit);
  std::apply([&](const auto&... declaration) { (visit(declaration), ...); }, commands::forScripts);
}

// Keeps repeated names, which the uniqueness test relies on when it compares this list's size with
// that of a set.
std::vector<std::string> declaredNames() {
  std::vector<std::string> names;
  forEachDeclaration([&](const auto& declaration) { names.push_back(declaration.name); });
  return names;
}

template <FieldRecord Record>
bool hasMember(std::string_view name) {
  constexpr auto names = memberNames<Record>();
  return std::find(names.begin(), names.end(), name) != names.end();
}

// ---- Arguments as the map types them ----

// Values for the members the UI types by name, from a real run where the
// type is a whole record.
using TypedSamples = std::map<std::string, Json, std::less<>>;

// Declared ahead because recordSample and sampleOf call each other for nested records.
template <typename T>
Json sampleOf(const TypedSamples& typed, bool full);

// Builds an argument object from the record's own field list, so a new field is covered without
// editing the test. With full set each member is filled in; without it, only those that may not be
// left out.
template <FieldRecord Record>
Json recordSample(const TypedSamples& typed, bool full) {
  Json j = Json::object();
  auto add = [&](const auto& field) {
    using Member = std::remove_cvref_t<decltype(std::declval<Record>().*field.member)>;
    // Four kinds may be left out: optionals, bools, types with orEmpty(), and types whose value
    // member is itself an optional. The requires expressions only ask whether the code would
    // compile; nothing in them runs.
    constexpr bool mayBeLeftOut = isOptional<Member> || std::is_same_v<Member, bool> || requires(Member m) {
      m.orEmpty();
    }
    || requires(Member m) { m.value.has_value(); };
    if (full || !mayBeLeftOut) j[field.name] = sampleOf<Member>(typed, full);
  };
  std::apply([&](const auto&... field) { (add(field), ...); }, Record::fields);
  return j;
}

// The primary template has no name on purpose. Only the three wrappers below supply one, and
// sampleOf tests for its presence to tell types the UI names from the rest.
template <typename T>
struct TypeNameOf {};
template <TsName Type>
struct TypeNameOf<Named<Type>> {
  static constexpr const char* name = Type.text;
};
template <TsName Type>
struct TypeNameOf<WholeObject<Type>> {
  static constexpr const char* name = Type.text;
};
template <TsName Type>
struct TypeNameOf<OptionalObject<Type>> {
  static constexpr const char* name = Type.text;
};

// The first matching branch wins, so order matters: named types come before structural ones, and
// the last branch takes whatever is left as a container with a value_type. A vector of records
// thus becomes an array holding one sample record.
template <typename T>
Json sampleOf(const TypedSamples& typed, bool full) {
  if constexpr (requires { TypeNameOf<T>::name; }) {
    // at() throws for a name without a sample, so a newly named UI type needs an entry in the
    // typed map of the test below.
    return typed.at(TypeNameOf<T>::name);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>) {
    return "x";
  } else if constexpr (std::is_same_v<T, std::optional<std::uint64_t>>) {
    return 1000;
  } else if constexpr (requires(T t) { t.value.has_value(); }) {  // IntegerIn
    return 1;
  } else if constexpr (std::is_same_v<T, bool>) {
    return true;
  } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
    return Json::array({"x"});
  } else if constexpr (std::is_same_v<T, NamePairs>) {
    return Json::array({Json::array({"accept", "text/plain"})});
  } else if constexpr (FieldRecord<T>) {
    return recordSample<T>(typed, full);
  } else {
    return Json::array({sampleOf<typename T::value_type>(typed, full)});
  }
}

// ---- The fixture: every command run for real ----

class UiCommandTypes : public ::testing::Test {
 protected:
  // Members are initialized in the order they are declared, whatever this list says: both
  // environment overrides are in place before the command table is built. Keep dispatcher_ last.
  UiCommandTypes()
      : noXdg_("XDG_DATA_HOME", std::nullopt),
        noBus_("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-zindra-bus"),
        dispatcher_(commandTable(FrontDoor{.scripts = true, .engineEvents = [](const std::string&, const Json&) {}})) {}

  // A command error is recorded as a test failure and a null Json returned, so the caller runs on
  // and further failures can still be reported.
  Json answer(const std::string& name, const Json& args) {
    CommandOutcome outcome = dispatcher_.call(name, args);
    if (auto* error = std::get_if<CommandError>(&outcome)) {
      ADD_FAILURE() << name << ": " << error->text;
      return Json();
    }
    return std::get<Json>(outcome);
  }

  testing::FakeToolHome tools_;
  testing::ScopedEnv noXdg_;
  testing::ScopedEnv noBus_;  // secrets go to the owner-only file, never a keyring
  Dispatcher dispatcher_;
};

}  // namespace

TEST(CommandMap, TheUisMapIsTheOneTheDeclarationsPrint) {
  EXPECT_EQ(fileText(uiDir / "src" / "host" / "command-map.ts"), commandMapTypeScript())
      << "ui/src/host/command-map.ts is printed by the build; rebuild rather than edit it";
}

TEST(CommandMap, EveryStoppableCommandTakesARunIdAndNamesAreUnique) {
  forEachDeclaration([](const auto& declaration) {
    using Args = typename std::remove_cvref_t<decltype(declaration)>::ArgumentRecord;
    // A stop by run id has nothing to match against unless the command's arguments carry a runId.
    if (declaration.stoppable == Stoppable::byRunId) {
      EXPECT_TRUE(hasMember<Args>("runId")) << declaration.name;
    }
  });
  const std::vector<std::string> names = declaredNames();
  // A set drops repeats, so equal sizes mean that no name is declared twice, within the page or
  // script lists or across them.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

// The page reaches no raw CLI run and no HTTP relay; scripts do.
TEST(CommandMap, OnlyScriptsGetTheRawCliRunAndTheHttpRelay) {
  // Both tables get the same sink, which discards its events, and the same writesFiles, so only
  // the scripts flag can account for a difference between them.
  const EventSink dropped = [](const std::string&, const Json&) {};
  const CommandTable page = commandTable(FrontDoor{.writesFiles = true, .engineEvents = dropped});
  const CommandTable scripts = commandTable(FrontDoor{.writesFiles = true, .scripts = true, .engineEvents = dropped});
  for (const char* name : {"run_cli_brain", "http_fetch"}) {
    EXPECT_EQ(page.count(name), 0u) << name;
    EXPECT_EQ(scripts.count(name), 1u) << name;
  }
  EXPECT_EQ(page.count("probe_cli"), 1u);
  // Beside those two, the same commands, and each of them declared.
  EXPECT_EQ(scripts.size(), page.size() + 2);
  const std::vector<std::string> names = declaredNames();
  for (const auto& [name, command] : scripts) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
}

// Runs the commands first, collecting one answer for each name, then writes arguments and answers
// out as typed TypeScript constants and lets the compiler judge them against the UI's map. The
// runs depend on each other: later ones use the ids, archive and session that earlier ones
// produced.
TEST_F(UiCommandTypes, EveryCommandsArgumentsAndAnswerAreWhatTheUisMapSays) {
  tools_.installTool("claude", "[ \"$*\" = --version ] && echo 'claude 2.0.1'");
  const std::string markdownPath = (tools_.base() / "brief.md").string();
  const Json demoBrain = {{"kind", "demo"}};
  const Json mockSource = {{"kind", "mock"}};

  std::map<std::string, Json> answers;
  auto run = [&](const std::string& name, const Json& args) {
    Json value = answer(name, args);
    // emplace keeps the first answer under a name and ignores later ones.
    answers.emplace(name, value);
    return value;
  };
  run("set_secret", {{"key", "tikhub_key"}, {"value", "tk-1"}});
  run("get_secret", {{"key", "tikhub_key"}});
  run("detect_clis", Json::object());
  EXPECT_EQ(run("probe_cli", {{"kind", "claude"}}), "claude 2.0.1\n");
  run("write_file", {{"path", markdownPath}, {"contents", "# brief"}});
  run("expand_word_pack", {{"keyword", "空气炸锅"}, {"country", "MY"}, {"brain", demoBrain}});
  run("estimate_run", {{"keyword", "空气炸锅"}, {"country", "MY"}, {"brain", demoBrain}, {"source", mockSource}});
  // Uses answer, not run, so the answer kept for run_research is that of r1. This run exists to
  // give the comparisons below a second id.
  const Json sg = answer(
      "run_research",
      {{"runId", "r0"}, {"keyword", "空气炸锅"}, {"country", "SG"}, {"brain", demoBrain}, {"source", mockSource}});
  const Json my =
      run("run_research",
          {{"runId", "r1"}, {"keyword", "空气炸锅"}, {"country", "MY"}, {"brain", demoBrain}, {"source", mockSource}});
  const std::string id = my.value("id", "");
  run("list_runs", Json::object());
  run("open_run", {{"id", id}});
  run("export_brief", {{"id", id}});
  run("history_version", Json::object());
  // The answer is a string holding JSON, so it can be handed back to save_archive as it is, but
  // has to be parsed before a session can be taken from it.
  const Json archive = run("load_archive", Json::object());
  run("compare_runs", {{"a", id}, {"b", sg.value("id", "")}});
  run("estimate_theme_pairing", {{"a", id}, {"b", sg.value("id", "")}, {"brain", demoBrain}});
  run("ask_follow_up", {{"id", id}, {"question", "东马运费怎么拍？"}, {"brain", demoBrain}});
  run("probe_source", {{"source", mockSource}});
  run("model_catalog", {{"apiKey", "   "}});
  const Json session = parseJson(archive.get<std::string>()).at(0).at("session");
  run("report_model", {{"session", session}});
  // No run was started as r9, so aborting an unknown id must still give an answer and not an
  // error.
  run("abort_run", {{"runId", "r9"}});
  run("save_archive", {{"contents", archive}});
  // Comes last because the commands above still need the run with this id.
  run("delete_run", {{"id", id}});
  // The window answers these on its main loop: the answers it gives.
  answers.emplace("save_markdown", markdownPath);
  answers.emplace("open_external", nullptr);
  answers.emplace("ui_ready", nullptr);

  // Keys are the UI's type names, as TypeNameOf reports them. The word pack and the session are
  // taken from the runs above, so they have the shape the program really produces.
  const TypedSamples typed = {{"Country", "MY"},
                              {"CliKind", "claude"},
                              {"BrainChoice", demoBrain},
                              {"SourceChoice", mockSource},
                              {"WordPack", my.at("wordPack")},
                              {"ResearchSession", session}};
  testing::TypeScriptDir dir(uiDir);
  std::string module = "import type { ArgsOf, ResultOf } from \"" + dir.importPath("src/host/commands") + "\";\n";
  forEachPageCommand([&](const auto& declaration) {
    using Args = typename std::remove_cvref_t<decltype(declaration)>::ArgumentRecord;
    const std::string name = declaration.name;
    // A command x adds x_full and x_sparse, then x_answer below. The sparse one fails to
    // type-check if the map demands a member the native side treats as optional.
    for (bool full : {true, false}) {
      const Json args = recordSample<Args>(typed, full);
      // What the map lets the UI send, the native side takes.
      EXPECT_NO_THROW(decodeArguments<Args>(Arguments(name, args))) << name << " " << args;
      module += "export const " + name + (full ? "_full" : "_sparse") + ": ArgsOf<\"" + name +
                "\"> = " + prettyJson(args) + ";\n";
    }
    // Stops a page command from going unchecked when it has no run above. Without it,
    // answers[name] would insert a null and test that. The ASSERT leaves only this lambda, so the
    // remaining commands are still visited.
    ASSERT_EQ(answers.count(name), 1u) << "no answer of " << name << " is checked";
    module += "export const " + name + "_answer: ResultOf<\"" + name + "\"> = " + prettyJson(answers[name]) + ";\n";
  });
  dir.write("commands.ts", module);
  // The check must bite: an answer short of a member, arguments of the
  // wrong type.
  Json shortView = answers["open_run"];
  shortView.erase("report");
  dir.write("short_answer.ts", "import type { ResultOf } from \"" + dir.importPath("src/host/commands") +
                                   "\";\nexport const view: ResultOf<\"open_run\"> = " + prettyJson(shortView) + ";\n");
  dir.write("wrong_argument.ts", "import type { ArgsOf } from \"" + dir.importPath("src/host/commands") +
                                     "\";\nexport const args: ArgsOf<\"probe_cli\"> = {\"kind\": \"vim\"};\n");

  ASSERT_TRUE(dir.compilerInstalled()) << "the UI's packages are not installed (npm ci)";
  const testing::TypeCheck checked = dir.check();
  std::vector<std::string> unexpected;
  bool shortFound = false;
  bool wrongFound = false;
  for (const std::string& line : checked.errors()) {
    // rfind with position 0 tests for a prefix. Both the file and the expected cause must match:
    // an error in short_answer.ts that does not mention 'report' goes to unexpected and fails the
    // test.
    if (line.rfind("short_answer.ts(", 0) == 0 && line.find("'report'") != std::string::npos) {
      shortFound = true;
    } else if (line.rfind("wrong_argument.ts(", 0) == 0 && line.find("\"vim\"") != std::string::npos) {
      wrongFound = true;
    } else {
      unexpected.push_back(line);
    }
  }
  // Comparing with an empty vector, not calling empty(), makes a failure print the unexpected
  // lines themselves.
  EXPECT_EQ(unexpected, std::vector<std::string>{}) << checked.output;
  EXPECT_TRUE(shortFound) << checked.output;
  EXPECT_TRUE(wrongFound) << checked.output;
}

}  // namespace zindra
