// A run's view kept beside its session: reopening answers what recording
// answered, and a run without a current view is drawn from its session.
#include <gtest/gtest.h>

#include "bridge/run_history.h"
#include "brains/demo_brain.h"
#include "core/json.h"
#include "history/history_store.h"
#include "report/report_model.h"
#include "research/run.h"
#include "sources/mock_source.h"
#include "support/failure_of.h"
#include "support/temp_home.h"

namespace fs = std::filesystem;
using namespace zindra;
using zindra::testing::failureOf;
using zindra::testing::ScopedEnv;
using zindra::testing::TempHome;

namespace {

ResearchSession demoRun() {
  DemoBrain brain;
  MockVideoSource source(0);
  return runResearch({.country = Country::MY, .keyword = "空气炸锅", .source = source, .brain = brain});
}

struct ViewHome {
  TempHome home;
  // The stored keys are looked up on every record; no secret store here.
  ScopedEnv bus{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent-zindra-bus"};
};

}  // namespace

TEST(RunHistoryView, ARecordedRunReopensWithTheViewItWasAnsweredWith) {
  ViewHome home;
  const ResearchSession session = demoRun();
  const KeptRun kept = RunHistory(std::make_shared<HistoryStore>(home.home.dataDir())).record(session).first;
  ASSERT_TRUE(kept.view.contains("report"));
  EXPECT_EQ(kept.view["report"]["videos"].size(), session.videos.size());

  // Another front door, or the next start.
  RunHistory reopened(std::make_shared<HistoryStore>(home.home.dataDir()));
  EXPECT_EQ(reopened.openView(session.id), kept.view);
  const KeptRun read = reopened.open(session.id);
  EXPECT_EQ(runView(read.session, read.savedAt), kept.view) << "the kept view is the one its session draws";
  EXPECT_EQ(failureOf([&] { reopened.openView("research_gone"); }).code, "run_not_found");
}

TEST(RunHistoryView, ARunWithoutACurrentViewIsDrawnFromItsSessionAndKeepsIt) {
  struct Case {
    const char* name;
    std::optional<StoredView> view;
  } cases[] = {
      {"imported from an archive", std::nullopt},
      {"drawn by a version with another format", StoredView{reportModelFormat - 1, R"({"stale":true})"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewHome home;
    const fs::path folder = home.home.dataDir();
    const ResearchSession session = demoRun();
    HistoryStore(folder).record(StoredRun{runRowOf(session, 1000), compactJson(toJson(session)), c.view});

    // A later start: the file is checked before anything is written into it,
    // so the view drawn now is kept by the time the history closes.
    Json view;
    {
      RunHistory runs(std::make_shared<HistoryStore>(folder));
      view = runs.openView(session.id);
      EXPECT_EQ(view, runView(sessionFromJson(toJson(session)), 1000));
    }
    {
      HistoryStore store(folder);
      auto kept = store.findView(session.id);
      ASSERT_TRUE(kept && kept->second);
      EXPECT_EQ(kept->second->format, reportModelFormat);
      EXPECT_EQ(parseJson(kept->second->json), view);
      // A view drawn before the run was recorded again never replaces the
      // newer run's.
      store.keepView(session.id, 999, StoredView{reportModelFormat, R"({"older":true})"});
    }
    EXPECT_EQ(RunHistory(std::make_shared<HistoryStore>(folder)).openView(session.id), view);
  }
}
