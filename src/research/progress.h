#pragma once
// Progress notices of a run; the receiver is optional everywhere.
#include <optional>
#include <string>

#include "core/records.h"

namespace zindra {

inline void reportProgress(const ProgressFn& onProgress, std::string phase, std::string message,
                           std::optional<int> current = std::nullopt, std::optional<int> total = std::nullopt) {
  if (!onProgress) return;
  onProgress(ProgressEvent{std::move(phase), std::move(message), current, total});
}

}  // namespace zindra
