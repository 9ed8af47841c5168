#pragma once
// The marker words of the research prompts. The prompts are built around
// them, and the demo brain, which has no model, tells the prompts apart and
// reads their data by them, so a prompt can be reworded freely as long as it
// keeps its marker.
#include <string_view>

namespace zindra::promptMarkers {

// In the system prompts. The follow-up prompt carries none of them.
inline constexpr std::string_view wordPack = "搜词助手";
inline constexpr std::string_view wordPackAlso = "词包";
inline constexpr std::string_view digest = "评论压缩";
inline constexpr std::string_view brief = "Zindra 研究员";
// Taken for a brief too, for a prompt worded the other way; the brief
// prompt itself uses `brief`.
inline constexpr std::string_view briefAlso = "写中文 brief";
// The comparison's optional step that pairs themes worded differently.
inline constexpr std::string_view themePairing = "主题配对";

// In the user messages: the keyword's line of the word-pack request (whose
// country line the demo reads by the country's label) and the question after
// the follow-up's data.
inline constexpr std::string_view keywordLine = "中文词：";
inline constexpr std::string_view followUpQuestion = "卖家追问：";

}  // namespace zindra::promptMarkers
