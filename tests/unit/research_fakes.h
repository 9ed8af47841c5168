/*
 * Lets research code run without a model or a network, and builds records whose texts follow from
 * their ids so that tests can predict them. A fake checks the token first, then records the call,
 * then runs the hook or script. A call made after a stop therefore leaves no record, while one
 * whose script throws does. The records are kept without a lock, so calls to one fake must not
 * overlap.
 */
#pragma once
// Scripted stand-ins for the brain and the video source, for the research
// pipeline's tests. Each records its calls; scripts may throw or fire a token.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/brain.h"
#include "core/errors.h"
#include "core/text.h"
#include "core/video_source.h"
#include "research/brief_writer.h"
#include "research/digest.h"
#include "research/run.h"
#include "research/word_pack.h"

namespace zindra::testing {

// The signal is a borrowed pointer: compare it freely, but use it only while its token lives.
struct BrainCall {
  std::string kind;  // "wordPack", "digest", "brief", "followUp" or "other"
  std::string system;
  std::string user;
  Signal signal = nullptr;
};

class FakeBrain : public Brain {
 public:
  // Gets the call and its 0-based position among the calls of its kind.
  using Script = std::function<std::string(const BrainCall&, int)>;

  std::string id() const override { return "fake"; }

  std::string complete(const std::string& system, const std::string& user, Signal signal) override {
    checkAborted(signal);
    BrainCall call{kindOf(system), system, user, signal};
    calls.push_back(call);
    // Counted whether or not a script exists; the first call of a kind gets index 0.
    const int index = countByKind[call.kind]++;
    auto script = scripts.find(call.kind);
    // The script gets the local copy, which stays valid even if the script makes the recorded list
    // grow.
    if (script != scripts.end()) return script->second(call, index);
    if (call.kind == "wordPack") return R"({"terms":[]})";
    if (call.kind == "digest") return R"({"captionLanguage":"en","hook":"brain hook","commentThemes":[{"theme":"运费","count":2,"quote":"postage?"}],"obstacles":["运费"]})";
    if (call.kind == "brief") return "{}";
    return "answer";
  }

  std::vector<BrainCall> callsOf(const std::string& kind) const {
    std::vector<BrainCall> out;
    for (const auto& call : calls) {
      if (call.kind == kind) out.push_back(call);
    }
    return out;
  }

  // Keyed by the kinds kindOf returns; under any other key a script never runs and the default
  // answer is given.
  std::map<std::string, Script> scripts;
  std::vector<BrainCall> calls;
  std::map<std::string, int> countByKind;

 private:
  static std::string kindOf(const std::string& system) {
    if (system == wordPackPrompt) return "wordPack";
    if (system == digestPrompt) return "digest";
    // A prefix match, so a prompt with text added after the fixed part is still recognised.
    if (startsWith(system, briefPrompt)) return "brief";
    if (startsWith(system, followUpPrompt)) return "followUp";
    return "other";
  }
};

// A call cut short by the user: the token fires and the call ends in abort.
inline void fireAndAbort(CancelToken& token) {
  // Fired before the throw, so whoever catches the error already finds the token fired.
  token.fire();
  throw AbortError();
}

inline VideoRecord video(const std::string& id, double plays, double likes = 0, double comments = 0) {
  VideoRecord v;
  v.id = id;
  v.title = "title " + id;
  v.caption = "caption " + id;
  v.author = "author";
  v.playCount = plays;
  v.likeCount = likes;
  v.commentCount = comments;
  return v;
}

inline CommentRecord comment(const std::string& id, double likes = 0, bool pinned = false, bool authorLiked = false) {
  CommentRecord c;
  c.id = id;
  c.text = "text " + id;
  c.likeCount = likes;
  c.isPinned = pinned;
  c.authorLiked = authorLiked;
  return c;
}

// Likes fall from count to 1, so the list is already in descending order: for "v1" and 3 it holds
// v1-c0 with 3 likes, v1-c1 with 2 and v1-c2 with 1.
inline std::vector<CommentRecord> manyComments(const std::string& videoId, int count) {
  std::vector<CommentRecord> out;
  for (int i = 0; i < count; ++i) {
    auto c = comment(videoId + "-c" + std::to_string(i), count - i);
    c.videoId = videoId;
    out.push_back(c);
  }
  return out;
}

struct SearchCall {
  std::string keyword;
  std::string region;
  int count;
  int days;
  Signal signal;
};

struct PageCall {
  std::string videoId;
  Cursor cursor;
  int count;
};

class FakeSource : public VideoSource {
 public:
  explicit FakeSource(std::string sourceId = "tikhub") : sourceId_(std::move(sourceId)) {}
  std::string id() const override { return sourceId_; }

  std::vector<VideoRecord> searchVideos(const std::string& keyword, const std::string& region, int count,
                                        int publishTimeDays, Signal signal) override {
    checkAborted(signal);
    searches.push_back({keyword, region, count, publishTimeDays, signal});
    // The index runs over all searches, not per keyword. A hook that throws makes the search fail
    // after it was recorded.
    if (beforeSearch) beforeSearch(searches.back(), static_cast<int>(searches.size()) - 1);
    // Looked up by keyword and day window, not by region; an unknown pair gives no videos. This is
    // a copy, so setting matchedKeyword leaves the scripted results as they were.
    std::vector<VideoRecord> out = results[{keyword, publishTimeDays}];
    for (auto& v : out) v.matchedKeyword = keyword;
    return out;
  }

  // Serves `comments[videoId]` in pages, the cursor being the offset, unless
  // `pageScript` answers instead.
  CommentPage fetchCommentsPage(const std::string& videoId, const Cursor& cursor, int count,
                                Signal signal) override {
    checkAborted(signal);
    pages.push_back({videoId, cursor, count});
    // Counts requests, not distinct pages, so a script can refuse index 0 and answer the same page
    // at index 1.
    const int perVideoIndex = pagesByVideo[videoId]++;
    if (beforePage) beforePage(videoId, perVideoIndex);
    if (pageScript) return pageScript(videoId, cursor, perVideoIndex);
    const auto& all = comments[videoId];
    // A cursor that holds no number starts at the first comment.
    const auto* offsetValue = std::get_if<double>(&cursor);
    const std::size_t offset = offsetValue ? static_cast<std::size_t>(*offsetValue) : 0;
    CommentPage page;
    for (std::size_t i = offset; i < all.size() && i < offset + count; ++i) page.items.push_back(all[i]);
    // With 45 comments and a count of 20, offsets 0 and 20 report more; offset 40 serves the last
    // five and ends, since 60 is not below 45.
    page.hasMore = offset + count < all.size();
    page.cursor = static_cast<double>(offset + count);
    return page;
  }

  std::map<std::pair<std::string, int>, std::vector<VideoRecord>> results;
  std::map<std::string, std::vector<CommentRecord>> comments;
  std::function<void(const SearchCall&, int)> beforeSearch;
  std::function<void(const std::string&, int)> beforePage;
  std::function<CommentPage(const std::string&, const Cursor&, int)> pageScript;
  std::vector<SearchCall> searches;
  std::vector<PageCall> pages;
  std::map<std::string, int> pagesByVideo;

 private:
  std::string sourceId_;
};

inline WordPackTerm term(const std::string& text, const std::string& lang, bool kept = true) {
  WordPackTerm t;
  t.term = text;
  t.lang = lang;
  t.kept = kept;
  return t;
}

inline WordPack pack(const std::string& country, std::vector<WordPackTerm> terms) {
  WordPack p;
  // Read before the terms are moved away below; an empty list gives an empty input.
  p.input = terms.empty() ? "" : terms.front().term;
  p.country = country;
  p.terms = std::move(terms);
  return p;
}

struct ProgressLog {
  std::vector<ProgressEvent> events;
  ProgressFn receiver() {
    // Captures this, so the log must stay in place for as long as the receiver is in use.
    return [this](const ProgressEvent& e) { events.push_back(e); };
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.message);
    return out;
  }
  std::vector<std::string> phases() const {
    std::vector<std::string> out;
    for (const auto& e : events) {
      // Drops only repeats in a row: comments, comments, digest, comments gives comments, digest,
      // comments, so a return to an earlier phase shows.
      if (out.empty() || out.back() != e.phase) out.push_back(e.phase);
    }
    return out;
  }
};

}  // namespace zindra::testing
