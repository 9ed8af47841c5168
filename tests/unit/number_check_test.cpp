// Every figure the model writes is held against the sample: an obstacle's
// share and comment count, and the "x/N 条" and "约 M 条" inside the angles'
// and obstacles' text. One that fails is drawn only as far as the sample
// supports it, with a line naming what the model wrote.
#include "research/number_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "report/report_model.h"

using namespace zindra;

namespace {

// The default kind "buy" lists the item under obstacles, while "content" moves it to contentWants.
// A comments value of 0 stands for an unknown count, not for a claim of zero.
ObstacleItem obstacle(const std::string& theme, double hits, double total, double comments,
                      const std::string& kind = "buy") {
  return ObstacleItem{theme, hits, total, comments, "", kind};
}

AngleItem angle(const std::string& title, const std::string& evidence, const std::string& doText = "") {
  AngleItem item;
  item.title = title;
  item.doText = doText;
  item.evidence = evidence;
  return item;
}

// "where member written ok|note" per figure, in order.
std::vector<std::string> lines(const NumberCheckResult& result) {
  std::vector<std::string> out;
  for (const NumberCheck& figure : result.figures) {
    // The note is printed just for a failed figure, so a passing figure that still carried a note
    // would look the same here. The report test below covers that by checking the JSON.
    out.push_back(figure.where + " " + figure.member + " " + figure.written + " " + (figure.ok ? "ok" : figure.note));
  }
  return out;
}

// A sample of `videos` videos with `commentsPerVideo` comments each.
ResearchSession sampleSession(int videos, int commentsPerVideo) {
  // Ids are built from the indexes, "v0" for a video and "v0-0" for its first comment, so they
  // stay unique across the session. The sample size the checks see is videos and videos ×
  // commentsPerVideo: 3 and 12 give 3 videos and 36 comments.
  ResearchSession session;
  session.id = "research_1";
  session.keyword = "空气炸锅";
  session.country = "MY";
  session.dataMode = "live";
  for (int v = 0; v < videos; ++v) {
    VideoRecord video;
    video.id = "v" + std::to_string(v);
    video.title = "视频 " + video.id;
    video.playCount = 1000;
    session.videos.push_back(video);
    std::vector<CommentRecord> comments;
    for (int c = 0; c < commentsPerVideo; ++c) {
      CommentRecord comment;
      comment.id = video.id + "-" + std::to_string(c);
      comment.videoId = video.id;
      comment.text = "comment " + comment.id;
      comments.push_back(comment);
    }
    // Each video gets an entry keyed by its id, even with an empty list when commentsPerVideo is
    // 0. The vector is moved, so nothing may read comments after this.
    session.commentsByVideo.emplace_back(video.id, std::move(comments));
  }
  return session;
}

}  // namespace

TEST(NumberCheck, HoldsEachFigureAgainstTheSample) {
  const SampleSize sample{3, 36};
  struct Case {
    const char* name;
    std::vector<AngleItem> angles;
    std::vector<ObstacleItem> obstacles;
    std::vector<std::string> expected;
  };
  // A share holds when its total equals the 3 sampled videos and its hits don't exceed them: 2/3
  // passes, 8/10 fails on the total, 4/3 on the hits. A comment count holds up to and including
  // 36, so 36 passes and 64 fails. In text, 约 1.2万 is read as 12000 and the full-width slash
  // counts as a slash, yet both are echoed as written. 约 N 条视频 is held against the videos instead
  // of the comments. Numbers without 条, such as 拍 2 遍, give no figure.
  const std::vector<Case> cases = {
      {"a share of 8/10 over a sample of 3 videos",
       {},
       {obstacle("东马运费", 8, 10, 0)},
       {"obstacles/0 videoHits 8/10 条 模型写 8/10 条，样本是 3 条视频"}},
      {"hits beyond the sample with the right total",
       {},
       {obstacle("东马运费", 4, 3, 0)},
       {"obstacles/0 videoHits 4/3 条 模型写 4/3 条，样本是 3 条视频"}},
      {"a comment count beyond the comments pulled",
       {},
       {obstacle("东马运费", 2, 3, 64)},
       {"obstacles/0 videoHits 2/3 条 ok", "obstacles/0 commentCount 约 64 条评论 模型写约 64 条评论，样本只拉了 36 条评论"}},
      {"content wishes numbered apart, as the report splits them",
       {},
       {obstacle("想看安装", 1, 3, 0, "content"), obstacle("运费", 3, 3, 36)},
       {"contentWants/0 videoHits 1/3 条 ok", "obstacles/0 videoHits 3/3 条 ok", "obstacles/0 commentCount 约 36 条评论 ok"}},
      {"evidence with figures, in the order written",
       {angle("拍东马运费", "出现在 2/3 条、约 64 条评论"), angle("拍比价", "约 1.2万 条评论，出现在 8／10条")},
       {},
       {"angles/0 evidence 2/3 条 ok", "angles/0 evidence 约 64 条 模型写约 64 条，样本只拉了 36 条评论",
        "angles/1 evidence 约 1.2万 条 模型写约 1.2万 条，样本只拉了 36 条评论",
        "angles/1 evidence 8／10条 模型写 8／10条，样本是 3 条视频"}},
      {"a video count in text",
       {angle("拍开箱", "约 12 条视频都在开箱"), angle("拍价格", "约 3 条视频")},
       {},
       {"angles/0 evidence 约 12 条视频 模型写约 12 条视频，样本是 3 条视频", "angles/1 evidence 约 3 条视频 ok"}},
      {"figures in a title and a how-to, none in plain words",
       {angle("拍 8/10 条都问的运费", "", "三秒内报价，拍 2 遍"), angle("拍一锅三吃", "评论里反复问做法")},
       {},
       {"angles/0 title 8/10 条 模型写 8/10 条，样本是 3 条视频"}},
      {"an obstacle whose comment count is unknown makes no claim about it",
       {},
       {obstacle("尺码", 1, 3, 0)},
       {"obstacles/0 videoHits 1/3 条 ok"}},
  };
  for (const Case& c : cases) {
    // Comparing the whole list means a missing figure, an extra one or a changed order fails the
    // case too, not just a wrong verdict.
    EXPECT_EQ(lines(checkNumbers(c.angles, c.obstacles, sample)), c.expected) << c.name;
  }
}

TEST(NumberCheck, DrawsAFailedFigureOnlyAsFarAsTheSampleSupportsIt) {
  const SampleSize sample{3, 36};
  struct Case {
    ObstacleItem written;
    // The values expected after the correction, in the order of the obstacle's own figures.
    double hits, total, comments;
  };
  // Hits become the smaller of the written hits and the 3 videos, and the total becomes 3: 8/10
  // turns into 3/3 and 2/10 into 2/3. A comment count over 36 isn't capped but dropped to 0, the
  // value that makes no claim, so 37 gives 0 while 20 stays.
  const std::vector<Case> cases = {
      {obstacle("a", 8, 10, 64), 3, 3, 0},  // the hits capped at the sample's count, over it
      {obstacle("b", 2, 10, 20), 2, 3, 20},
      {obstacle("c", 2, 3, 20), 2, 3, 20},  // a figure that holds is drawn as written
      {obstacle("d", 5, 3, 37), 3, 3, 0},
  };
  for (const Case& c : cases) {
    const ObstacleItem drawn = checkedFigures(c.written, sample);
    EXPECT_EQ(drawn.videoHits, c.hits) << c.written.theme;
    EXPECT_EQ(drawn.videoTotal, c.total) << c.written.theme;
    EXPECT_EQ(drawn.commentCount, c.comments) << c.written.theme;
  }
  // No sample at all supports no share.
  const ObstacleItem none = checkedFigures(obstacle("e", 2, 10, 5), SampleSize{0, 0});
  EXPECT_EQ(none.videoHits, 0);
  EXPECT_EQ(none.videoTotal, 0);
  EXPECT_EQ(none.commentCount, 0);
}

// The run's and the report's counts, and the report drawing the checked
// figures beside what the model wrote.
TEST(NumberCheck, TheReportCountsTheFiguresAndDrawsTheCheckedOnes) {
  ResearchSession claimed = sampleSession(3, 12);
  claimed.brief.obstacles = {obstacle("东马运费", 8, 10, 64), obstacle("尺码", 1, 3, 5)};
  claimed.brief.angleItems = {angle("拍东马运费", "出现在 8/10 条、约 64 条评论")};
  // Six figures: two from the angle's evidence and two from each obstacle. Just the second
  // obstacle's 1/3 and 5 fit 3 videos and 36 comments, which gives 2 of 6.
  const NumberCheckResult brief = checkBriefNumbers(claimed);
  EXPECT_EQ(brief.ok, 2);
  EXPECT_EQ(brief.total, 6);
  EXPECT_EQ(numberCountText(brief), "数字核对：2/6 个数字对得上样本");

  const ReportModel model = buildReportModel(claimed);
  EXPECT_EQ(model.numberCheck.total, 6);
  ASSERT_EQ(model.obstacles.size(), 2u);
  // The written 8/10 and 64 are replaced in the model's obstacles, while the second obstacle keeps
  // its 1 and 5.
  EXPECT_EQ(model.obstacles[0].videoHits, 3);
  EXPECT_EQ(model.obstacles[0].videoTotal, 3);
  EXPECT_EQ(model.obstacles[0].commentCount, 0);
  EXPECT_EQ(model.obstacles[1].videoHits, 1);
  EXPECT_EQ(model.obstacles[1].commentCount, 5);

  const Json json = toJson(model)["numberCheck"];
  EXPECT_EQ(json["countText"], "数字核对：2/6 个数字对得上样本");
  // Angles come before obstacles in the list, so index 0 is the share in the angle's evidence.
  EXPECT_EQ(json["figures"][0],
            (Json{{"where", "angles/0"}, {"member", "evidence"}, {"written", "8/10 条"}, {"ok", false},
                  {"note", "模型写 8/10 条，样本是 3 条视频"}}));
  // Index 4 follows two figures of the angle and two of the first obstacle: it is the second
  // obstacle's 1/3, which holds, so the note key is left out rather than written empty.
  EXPECT_FALSE(json["figures"][4].contains("note"));

  ResearchSession correct = sampleSession(3, 12);
  // The content wish has no comment count and adds one figure, not two: 2 + 1 from the obstacles
  // and 2 from the evidence make the 5 expected below.
  correct.brief.obstacles = {obstacle("东马运费", 2, 3, 20), obstacle("想看安装", 1, 3, 0, "content")};
  correct.brief.angleItems = {angle("拍东马运费", "出现在 2/3 条、约 20 条评论")};
  const NumberCheckResult held = buildReportModel(correct).numberCheck;
  EXPECT_EQ(held.ok, held.total);
  EXPECT_EQ(numberCountText(held), "数字核对：5/5 个数字对得上样本");
}

// A session stored before figures were checked, its brief only Markdown:
// the check is made when it is opened, from what the report parses out.
TEST(NumberCheck, AnOldStoredSessionIsCheckedWhenOpened) {
  Json stored = toJson(sampleSession(2, 5));
  // Replacing the whole brief leaves no structured obstacles or angle items, so the figures can
  // come just from the two Markdown texts. Against 2 videos and 10 comments, 8/10 and 64 fail in
  // both texts and 1/2 holds, hence 1 of 5.
  stored["brief"] = Json{{"incomplete", false},
                         {"gaps", Json::array()},
                         {"heat", "热"},
                         {"whyHit", "便宜"},
                         {"commentCross", "- **东马运费**：出现在 8/10 条、覆盖约 64 条评论。\n- **尺码**：出现在 1/2 条。"},
                         {"angles", "1. 拍东马运费\n证据：出现在 8/10 条、约 64 条评论"},
                         {"markdown", "# Zindra brief：空气炸锅 · 马来西亚\n"},
                         {"sortRule", sortRuleText}};
  // Guards the premise: with a stored result present, the count below wouldn't prove that opening
  // the session makes the check.
  ASSERT_FALSE(stored.contains("numberCheck"));
  const ReportModel model = buildReportModel(sessionFromJson(stored));
  EXPECT_EQ(numberCountText(model.numberCheck), "数字核对：1/5 个数字对得上样本");
  ASSERT_EQ(model.obstacles.size(), 2u);
  // The obstacle parsed from Markdown is corrected like a structured one: 8 hits are capped at the
  // 2 videos, and 64 comments are dropped.
  EXPECT_EQ(model.obstacles[0].videoHits, 2);
  EXPECT_EQ(model.obstacles[0].videoTotal, 2);
  EXPECT_EQ(model.obstacles[0].commentCount, 0);
}
