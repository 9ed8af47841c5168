#pragma once
// Small helpers shared across the engine and the report.
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/records.h"

namespace zindra {

// "{prefix}_{base36 ms}_{six base36 chars}".
std::string makeId(std::string_view prefix);
// The label of a country code read back from a stored record: "马来西亚" for
// "MY", "新加坡" for anything else (records from earlier versions are shown,
// never refused). New input is parsed with parseCountry instead.
std::string countryLabelOf(std::string_view country);
// "demo" for the demo source "mock", "live" for anything else.
std::string dataModeOf(std::string_view sourceId);
bool isDemoSession(const ResearchSession& session);
double rankScore(const VideoRecord& video);

// Pulls the JSON object out of a model's answer. Throws std::runtime_error
// "模型没有返回 JSON 对象" when there is no brace pair, and the parser's
// error when the piece does not parse.
Json extractJsonObject(std::string_view answer);

// A count as the report and brief show it: 9999, 1.2万, 1500万, "—".
std::string formatCount(double value);
std::string formatCount(const Json& value);
// Strips bold, code spans, heading and quote marks; folds to one line.
std::string plainText(std::string_view text);

}  // namespace zindra
