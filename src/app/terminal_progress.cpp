/*
 * Writes progress events to a C stream in one of two styles, picked once at construction by
 * testing whether the stream is a terminal. On a terminal each event overwrites the last on a
 * single open line, which finish() or the destructor erases; elsewhere each event becomes a line
 * of its own.
 */
#include "app/terminal_progress.h"

#include <unistd.h>

#include <string>

#include "app/terminal_text.h"

namespace zindra {

namespace {

const char* phaseLabel(const std::string& phase) {
  if (phase == "expand") return "扩词";
  if (phase == "search") return "搜索";
  if (phase == "comments") return "评论";
  if (phase == "digest") return "摘要";
  if (phase == "brief") return "brief";
  if (phase == "followup") return "追问";
  return "进度";
}

}  // namespace

TerminalProgress::TerminalProgress(std::FILE* out) : out_(out), live_(isatty(fileno(out)) != 0) {}

TerminalProgress::~TerminalProgress() { finish(); }

void TerminalProgress::show(const ProgressEvent& event) {
  std::string count;
  if (event.current && event.total) {
    count = " [" + std::to_string(*event.current) + "/" + std::to_string(*event.total) + "]";
  }
  if (live_) {
    // Returning to column one and erasing first keeps a shorter message from leaving the tail of a
    // longer one.
    std::fprintf(out_, "\r\x1b[2K%s%s · %s", phaseLabel(event.phase), count.c_str(),
                 inertControls(event.message).c_str());
    lineOpen_ = true;
  } else {
    std::fprintf(out_, "%s%s: %s\n", event.phase.c_str(), count.c_str(), event.message.c_str());
  }
  std::fflush(out_);
}

// Clearing lineOpen_ makes a repeated call do nothing, so the destructor may follow an explicit
// finish().
void TerminalProgress::finish() {
  if (lineOpen_) {
    std::fputs("\r\x1b[2K", out_);
    std::fflush(out_);
    lineOpen_ = false;
  }
}

}  // namespace zindra
