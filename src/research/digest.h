#pragma once
// Compresses one video's comments into themes, quotes and obstacles.
#include <string>
#include <vector>

#include "core/brain.h"
#include "core/json.h"
#include "core/records.h"

namespace zindra {

extern const std::string digestPrompt;
inline constexpr std::size_t digestCommentLimit = 80;

// The pretty JSON sent with the digest prompt: the video and its best comments.
std::string digestUserMessage(const VideoRecord& video, const std::vector<CommentRecord>& comments);

// Every failure (brain error, abort, missing or broken JSON) is passed on.
CommentDigest digestComments(Brain& brain, const VideoRecord& video, const std::vector<CommentRecord>& comments,
                             Signal signal);

// A digest made from the first comments, for when the brain failed.
CommentDigest fallbackDigest(const VideoRecord& video, const std::vector<CommentRecord>& comments);

}  // namespace zindra
