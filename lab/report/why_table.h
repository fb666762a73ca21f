#pragma once
// The table's Why section (--why): each kernel's cycles against the model's
// prediction of its loop and the memory bound, and its sentence.

#include <string>

#include "lab/report/results.h"

namespace lab {

// The verdict as the table, CSV and Markdown say it: "compute bound", ...
const char* WhyVerdictText(WhyVerdict verdict);

// A figure for people: two significant figures under 1 ("0.45", "0.025"),
// one decimal to 100 ("1.7", "11.3"), whole above.
std::string WhyNumber(double value);

// A figure of the explanation as the reports give it ("-" when absent).
std::string WhyCell(const std::optional<double>& value);

// Empty when no kernel was explained.
std::string WhyRows(const LabResults& results);

}  // namespace lab
