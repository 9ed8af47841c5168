#pragma once
// How a figure moved from one run to the other, in figures and in words:
// the sign and size of the change, its percentage of the first run's value,
// and a short Chinese phrase ("多了 38%") the comparison prints beside it.
#include <string>

#include "report/compare_model.h"

namespace zindra {

// A count (plays, likes, comments), written as the report writes counts.
FigureChange countChange(std::string key, std::string label, double a, double b);
// A rate between 0 and 1 (the like rate): written as the report writes rates,
// its change in percentage points.
FigureChange rateChange(std::string key, std::string label, double a, double b);

// The direction and words of an obstacle's move between two shares of
// their samples, with `bSpread` ("8/10 条") for a theme A had none of.
struct ShareMove {
  std::string direction;
  std::string words;
};
ShareMove shareMove(double a, double b, const std::string& bSpread);

}  // namespace zindra
