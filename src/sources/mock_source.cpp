/*
 * Serves demo videos and comments from tables in memory. The first use of demoEpoch fixes the
 * present moment, the MY videos get their creation times from it, and the SG videos are derived
 * from the MY ones; both tables are built once and shared by reference. A search copies matching
 * records out of a table, then sorts, cuts and labels the copies. Comments are generated anew on
 * each call and paged by a numeric offset. Both fetching methods first go through wait, which
 * simulates latency and honours cancellation.
 */
#include "sources/mock_source.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"

namespace zindra {

namespace {

constexpr double secondsPerDay = 86400;
// Serves both as the number of comments generated and as the end of paging, so the two cannot
// drift apart.
constexpr int demoCommentCount = 80;
constexpr const char* videoPlatformWebAddress = "https://www.tiktok.com";

// Holds plain pointers and numbers so that the table can be constexpr; the records with their
// strings are built from it at run time.
struct DemoVideoRow {
  const char* id;
  const char* title;
  const char* caption;
  const char* author;
  double playCount;
  double likeCount;
  double commentCount;
  int ageDays;
};

// my11 is deliberately too old for any search window: it has the highest
// play count, so it shows whether the age filter works.
constexpr DemoVideoRow demoRowsMY[] = {
    {"my1", "Ready stock KL, 东马也寄", "Ready stock Kuala Lumpur, postage to Sabah/Sarawak explained. 电压 240V.",
     "myhome.deal", 412000, 18200, 910, 4},
    {"my2", "Shopee 同款对比", "Jangan beli dulu — compare Shopee vs TikTok Shop harga.", "comparu.my", 288000, 9900,
     1402, 6},
    {"my3", "Unbox 真假", "Hologram check. 假货怎么认。", "authentic.my", 190000, 7200, 640, 2},
    {"my4", "COD 可以吗", "马来西亚 COD / online banking walkthrough", "payeasy.my", 167000, 5100, 430, 9},
    {"my5", "尺码怎么选", "Size chart for MY body. 华语口播。", "fitcheck.kl", 154000, 8800, 505, 3},
    {"my6", "开箱 1 分钟", "Hook: 这价是不是坑？", "hooklab.my", 132000, 4100, 210, 12},
    {"my7", "直播切片", "Live clip — limited voucher", "livecut.my", 121000, 3600, 188, 1},
    {"my8", "安装教程", "Plug type G, 240V. Tutorial.", "diy.my", 98000, 2900, 260, 8},
    {"my9", "差评回应", "Reply to delayed postage comments", "seller.my", 87000, 2400, 390, 5},
    {"my10", "办公室用", "Office unbox, English + Malay captions", "workdesk.sgmy", 76000, 1800, 150, 15},
    {"my11", "旧片", "too old", "old.my", 900000, 40000, 2000, 80},
};

std::vector<VideoRecord> buildVideosMY() {
  std::vector<VideoRecord> videos;
  for (const DemoVideoRow& row : demoRowsMY) {
    VideoRecord video;
    video.id = row.id;
    video.title = row.title;
    video.caption = row.caption;
    video.author = row.author;
    video.playCount = row.playCount;
    video.likeCount = row.likeCount;
    video.commentCount = row.commentCount;
    // Ages count back from the fixed epoch: a row aged 4 days is created 345600 seconds before it.
    video.createTime = static_cast<double>(demoEpoch()) - row.ageDays * secondsPerDay;
    videos.push_back(std::move(video));
  }
  // Only the first video gets an address here, and it spells out that row's author and id, so it
  // has to change together with the first row.
  videos.front().url = std::string(videoPlatformWebAddress) + "/@myhome.deal/video/my1";
  return videos;
}

// Starts from a copy of the MY videos, so creation times, likes and comment counts carry over
// unchanged.
std::vector<VideoRecord> buildVideosSG() {
  std::vector<VideoRecord> videos = demoVideosMY();
  for (std::size_t i = 0; i < videos.size(); ++i) {
    VideoRecord& video = videos[i];
    // Ids are numbered by position, sg1 to sg11, so reordering the MY rows changes which video an
    // SG id means.
    video.id = "sg" + std::to_string(i + 1);
    // Only authors containing ".my" change: "comparu.my" becomes "comparu.sg", while "fitcheck.kl"
    // stays.
    video.author = replaceFirst(video.author, ".my", ".sg");
    video.caption = replaceFirst(replaceFirst(video.caption, "马来西亚", "新加坡"), "东马", "隔天达");
    // Adding 0.5 before the floor rounds to a whole count: 412000 plays become 288400.
    video.playCount = std::floor(video.playCount * 0.7 + 0.5);
  }
  return videos;
}

// A cursor as the engine hands it back: a number, a number written as text,
// or nothing (the first page).
double cursorStart(const Cursor& cursor) {
  double start = 0;
  if (const double* number = std::get_if<double>(&cursor)) start = *number;
  if (const std::string* text = std::get_if<std::string>(&cursor)) start = looseNumber(Json(*text), 0);
  // NaN, infinities and negative offsets all mean the first page. A fraction is cut below, so 2.7
  // starts at 2.
  if (!std::isfinite(start) || start < 0) return 0;
  return std::floor(start);
}

}  // namespace

std::int64_t demoEpoch() {
  // A function-local static is initialised once, on first use, even when several threads arrive
  // together.
  static const std::int64_t epoch =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return epoch;
}

const std::vector<VideoRecord>& demoVideosMY() {
  static const std::vector<VideoRecord> videos = buildVideosMY();
  return videos;
}

const std::vector<VideoRecord>& demoVideosSG() {
  // Building this table calls demoVideosMY, which builds its own on demand, so either may be asked
  // for first.
  static const std::vector<VideoRecord> videos = buildVideosSG();
  return videos;
}

const std::vector<std::string>& demoCommentTexts() {
  static const std::vector<std::string> texts = {
      "Postage to Sabah berapa?",
      "东马运费会不会很贵",
      "Shopee cheaper sia",
      "Harga vs Shopee?",
      "Authentic ke? Takut fake",
      "真的假的，有防伪吗",
      "Ready stock or indent?",
      "电压 240V 吗",
      "Plug type G?",
      "Size S 会不会小",
      "COD ada?",
      "可以货到付款吗",
      "Warranty berapa lama",
      "下一条拍安装行不行",
      "Want see comparison next",
      "Install tutorial please",
      "迟了 10 天还没到",
      "Seller reply slow",
      "Worth the price?",
      "值这个价吗",
  };
  return texts;
}

// Depends on nothing but its arguments, so fetching a page again gives the same comments.
std::vector<CommentRecord> demoComments(const std::string& videoId, int n) {
  const std::vector<std::string>& texts = demoCommentTexts();
  std::vector<CommentRecord> comments;
  for (int i = 0; i < n; ++i) {
    CommentRecord comment;
    comment.id = videoId + "_c" + std::to_string(i);
    comment.videoId = videoId;
    // The twenty texts repeat in a cycle: comment 23 gets text 3, "Harga vs Shopee?".
    comment.text = texts[i % texts.size()];
    if (i % 7 == 0) comment.text += " 🔥";
    // Likes fall by 7 per comment, from 400 at index 0 to 1 at index 57, and the lower bound keeps
    // them at 0 from index 58 on.
    comment.likeCount = std::max(0, 400 - 7 * i);
    comment.isPinned = i == 0;
    comment.authorLiked = i == 1;
    comments.push_back(std::move(comment));
  }
  return comments;
}

MockVideoSource::MockVideoSource(int delayMs) : delayMs_(delayMs) {}

void MockVideoSource::wait(Signal signal) const {
  // A call that starts already cancelled ends here rather than after the delay.
  checkAborted(signal);
  // Comes after the cancellation check, so a source without delay still refuses a cancelled call.
  if (delayMs_ <= 0) return;
  std::chrono::milliseconds delay(delayMs_);
  // Without a signal nothing can interrupt the wait, so a plain sleep does.
  if (signal == nullptr) {
    std::this_thread::sleep_for(delay);
    return;
  }
  // True means the signal fired during the delay, which ends the call without a result.
  if (signal->waitFor(delay)) throw AbortError();
}

std::vector<VideoRecord> MockVideoSource::searchVideos(const std::string& keyword, const std::string& region,
                                                       int count, int publishTimeDays, Signal signal) {
  wait(signal);
  // Any region other than exactly "MY" gets the SG videos.
  const std::vector<VideoRecord>& table = region == "MY" ? demoVideosMY() : demoVideosSG();
  // Only a one-character keyword really filters: the demo should find videos
  // for any real product word.
  std::string needle = toLowerUnicode(keyword);
  // Length counts UTF-16 units: "杯" is 1 and filters, "杯子" is 2 and keeps everything, as does a
  // single emoji that takes two units.
  bool keepAll = needle.empty() || utf16Length(needle) >= 2;
  double epoch = static_cast<double>(demoEpoch());

  std::vector<VideoRecord> found;
  for (const VideoRecord& video : table) {
    double ageDays = (epoch - video.createTime) / secondsPerDay;
    // Allows two days beyond the window: for 7 days, my4 at 9 days stays and my6 at 12 is dropped.
    // A window of 30 still leaves out my11 at 80.
    if (ageDays > publishTimeDays + 2) continue;
    if (!keepAll && !contains(toLowerUnicode(video.title + " " + video.caption + " " + video.author), needle)) {
      continue;
    }
    found.push_back(video);
  }
  // Most played first; the stable sort keeps table order among equal play counts.
  std::stable_sort(found.begin(), found.end(),
                   [](const VideoRecord& a, const VideoRecord& b) { return a.playCount > b.playCount; });
  // A negative count is raised to 0 before the cast, which would otherwise make it a huge size.
  // Taking the minimum means the list only ever shrinks.
  found.resize(std::min(found.size(), static_cast<std::size_t>(std::max(count, 0))));
  for (VideoRecord& video : found) video.matchedKeyword = keyword;
  return found;
}

CommentPage MockVideoSource::fetchCommentsPage(const std::string& videoId, const Cursor& cursor, int count,
                                               Signal signal) {
  wait(signal);
  std::vector<CommentRecord> comments = demoComments(videoId, demoCommentCount);
  double start = cursorStart(cursor);
  std::size_t size = count > 0 ? static_cast<std::size_t>(count) : commentPageSize;

  CommentPage page;
  // The offset is limited while still a double, because casting one too large for size_t is
  // undefined. An offset past the end gives an empty page.
  std::size_t from = static_cast<std::size_t>(std::min(start, static_cast<double>(comments.size())));
  std::size_t to = std::min(comments.size(), from + size);
  page.items.assign(comments.begin() + static_cast<std::ptrdiff_t>(from),
                    comments.begin() + static_cast<std::ptrdiff_t>(to));
  // With pages of 30, offset 60 yields the last 20 comments, the next offset is 80 and hasMore
  // turns false.
  double next = start + static_cast<double>(page.items.size());
  page.cursor = next;
  page.hasMore = next < demoCommentCount;
  return page;
}

}  // namespace zindra
