/*
 * Lays out the explanation of each kernel's time as plain text for a terminal. WhyRows prints a
 * legend, a table of fixed-width columns and then the wrapped sentences, skipping kernels that
 * have no explanation. WhyCell, WhyNumber and WhyVerdictText produce the single cells, and the
 * Markdown report uses WhyCell and WhyVerdictText too, so a change to them shows in both.
 */
#include "lab/report/why_table.h"

#include <cmath>
#include <cstdio>

#include "lab/report/table.h"

namespace lab {

const char* WhyVerdictText(WhyVerdict verdict)
{
    switch (verdict) {
    case WhyVerdict::belowMemoryBound: return "below memory!";
    case WhyVerdict::memoryBound: return "memory bound";
    case WhyVerdict::computeBound: return "compute bound";
    case WhyVerdict::modelPessimistic: return "model pessimistic";
    case WhyVerdict::modelOptimistic: return "model optimistic";
    case WhyVerdict::unexplained: return "unexplained";
    case WhyVerdict::noBound: return "no bound";
    case WhyVerdict::none: break;
    }
    return "-";
}

std::string WhyNumber(double value)
{
    char text[48];
    const double size = std::abs(value);
    // The limits sit where rounding would add a digit: 99.96 prints as "100", not "100.0", and
    // 0.996 as "1.0". Zero is taken here because its logarithm is not finite.
    if (size >= 99.95 || size == 0) {
        std::snprintf(text, sizeof text, "%.0f", value);
    } else if (size >= 0.995) {
        std::snprintf(text, sizeof text, "%.1f", value);
    } else {
        // Two significant figures: as many decimals as the first digit's place, and one more.
        int decimals = 1 - static_cast<int>(std::floor(std::log10(size)));
        // 0.0996 rounds to 0.10, not 0.100.
        if (std::abs(std::round(value * std::pow(10.0, decimals))) >= 100)
            --decimals;
        // For 0.025 the logarithm's floor is -2, which gives three decimals and "0.025"; 0.45 gets
        // two.
        std::snprintf(text, sizeof text, "%.*f", decimals, value);
    }
    return text;
}

// An infinite or NaN figure also shows as "-".
std::string WhyCell(const std::optional<double>& value)
{
    return value && std::isfinite(*value) ? WhyNumber(*value) : "-";
}

std::string WhyRows(const LabResults& r)
{
    bool any = false;
    for (const KernelResult& k : r.kernels)
        any = any || k.why.has_value();
    if (!any)
        return {};
    std::string out = WrapText(
        "Why: cycles a pixel (px) and an iteration of the hot loop (it) on each kernel's quickest input, at the "
        "run's clock; pred: the model's prediction of the loop (a prediction, not a floor); mem: the copy's time "
        "for the same bytes, the memory bound",
        "  ");
    char line[256];
    // The heading's 22 columns equal the rows' indent of two plus a name of 20; change them
    // together.
    std::snprintf(line, sizeof line, "%-22s %8s %8s %8s %8s %8s  %s\n", "kernel", "px", "pred/px", "mem/px", "it",
                  "pred/it", "verdict");
    out += line;
    for (const KernelResult& k : r.kernels) {
        if (!k.why)
            continue;
        const WhyResult& w = *k.why;
        // A name over 20 bytes keeps its first 19 and a "~", so the columns stay aligned; the
        // sentence below the table gives it in full.
        const std::string name = k.name.size() > 20 ? k.name.substr(0, 19) + "~" : k.name;
        std::snprintf(line, sizeof line, "  %-20s %8s %8s %8s %8s %8s  %s\n", name.c_str(),
                      WhyCell(w.cyclesPerPixel).c_str(), WhyCell(w.predictedCyclesPerPixel).c_str(),
                      WhyCell(w.memoryCyclesPerPixel).c_str(), WhyCell(w.cyclesPerIteration).c_str(),
                      WhyCell(w.predictedCyclesPerIteration).c_str(), WhyVerdictText(w.verdict));
        out += line;
    }
    for (const KernelResult& k : r.kernels)
        if (k.why)
            out += WrapText(k.name + ": " + k.why->words, "    ");
    return out;
}

}  // namespace lab
