#pragma once
// Progress of a terminal run on stderr: one live line on a terminal, plain
// lines otherwise (logs, pipes, tests).
#include <cstdio>

#include "core/records.h"

namespace zindra {

class TerminalProgress {
 public:
  explicit TerminalProgress(std::FILE* out);
  ~TerminalProgress();
  void show(const ProgressEvent& event);
  // Ends the live line so that later output starts on a fresh line.
  void finish();

 private:
  std::FILE* out_;
  bool live_;
  bool lineOpen_ = false;
};

}  // namespace zindra
