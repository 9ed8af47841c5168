#pragma once
// The scripted brain for demonstrations: no model, key or network. It tells
// the pipeline's prompts apart by their marker words and answers each from the
// data in the user message, so a whole run can be shown on demo data.
#include <string>
#include <string_view>
#include <vector>

#include "core/brain.h"
#include "core/country.h"
#include "core/json.h"
#include "core/records.h"

namespace zindra {

// A comment theme and the fragments that reveal it. "cod" is special: it only
// counts as a whole word.
struct DemoTheme {
  std::string theme;
  std::vector<std::string> fragments;
};

const std::vector<DemoTheme>& demoThemes();
// The angles offered when the digests name no theme at all.
const std::vector<AngleItem>& demoFallbackAngles();

// Whether `text` touches `theme`, ignoring letter case.
bool demoThemeMatches(const DemoTheme& theme, std::string_view text);

// The object between the first "{" and the last "}", or an empty object when
// there is none or it does not parse. Never throws.
Json readJsonLoose(std::string_view text);

struct DemoKeyword {
  std::string keyword;
  Country country = Country::MY;
};
// Reads the word-pack user message ("国家：…" and "中文词：…" lines).
DemoKeyword readDemoKeyword(std::string_view user);

// The answers to the prompts. The first three are compact JSON texts.
std::string demoWordPackAnswer(std::string_view user);
std::string demoDigestAnswer(std::string_view user);
std::string demoBriefAnswer(std::string_view user);
std::string demoFollowUpAnswer(std::string_view user);
// Pairs the one-sided themes of a comparison that touch the same theme of
// the demo's table.
std::string demoThemePairingAnswer(std::string_view user);

class DemoBrain : public Brain {
 public:
  std::string id() const override { return "demo"; }
  std::string complete(const std::string& system, const std::string& user, Signal signal) override;
};

}  // namespace zindra
