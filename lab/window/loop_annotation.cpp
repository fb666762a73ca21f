/*
 * Turns a loop's model into text: a summary paragraph, and a suffix for each listing line giving
 * latency, reciprocal throughput and the units used. ModelFitsLines is the gate both share: when
 * it fails, Annotations gives nothing and ModelSummary says why. Annotations pairs instructions
 * with lines purely by index, so that gate must hold before any indexing.
 */
#include "lab/window/loop_annotation.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace lab {

namespace {

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

QString Figure(double v)
{
    return QString::number(v, 'f', 2);
}

// The numbers of units of one kind, runs of them as "0-3": "0,2", "0-3".
QString Numbers(std::vector<int> numbers)
{
    // The run search needs sorted, distinct numbers: {3, 0, 1, 1} becomes 0, 1, 3 and prints
    // "0-1,3", while a repeated 1 left in would split the run. An empty list gives an empty
    // string, which UnitNames relies on for names without a number.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    QStringList parts;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t end = i;
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1)
            ++end;
        parts << (end == i ? QString::number(numbers[i])
                           : QStringLiteral("%1-%2").arg(numbers[i]).arg(numbers[end]));
        i = end + 1;
    }
    return parts.join(QLatin1Char(','));
}

}  // namespace

bool ModelFitsLines(const LoopModel& m, std::size_t lines)
{
    // Zero lines never fit, even against zero instructions.
    return m.why.empty() && lines > 0 && m.instructions.size() == lines;
}

QString ModelSummary(const LoopModel& m, std::size_t lines)
{
    // Past this return `why` is empty, so a later misfit can only come from the line count.
    // simplified() folds line breaks in the reason into single spaces.
    if (!m.why.empty())
        return QStringLiteral("No model of the loop: %1").arg(Q(m.why).simplified());
    const QString processor = Q(m.model.empty() ? m.processor : m.model);
    QString s = QStringLiteral("Predicted by llvm-mca%1 with its %2 model: %3 cycles an iteration")
                    .arg(m.version.empty() ? QString() : QStringLiteral(" (LLVM %1)").arg(Q(m.version)), processor,
                         Figure(m.cyclesPerIteration));
    if (!m.limit.phrase.empty())
        s += QStringLiteral(", limited by ") + Q(m.limit.phrase);
    s += QLatin1Char('.');
    if (!m.fallback.empty())
        s += QStringLiteral("\n%1.").arg(Q(m.fallback));
    if (m.decodedByLlvm && ModelFitsLines(m, lines))
        s += QStringLiteral("\nThe model was given the loop as LLVM's own decoder read its bytes "
                            "(Capstone does not know some of them).");
    else if (!ModelFitsLines(m, lines))
        s += (m.decodedByLlvm ? QStringLiteral("\nLLVM's own decoder read the loop's bytes (Capstone does not know "
                                               "some of them) as %1 instructions, not the listing's %2 lines: "
                                               "the lines are not annotated.")
                              : QStringLiteral("\nThe model has %1 instructions for the loop's %2 lines: "
                                               "the lines are not annotated."))
                 .arg(m.instructions.size())
                 .arg(lines);
    return s;
}

QString UnitNames(const std::vector<ResourceUse>& resources)
{
    // Each kind in the order it first comes, with its numbers: "Zn4ALU" {0, 1}.
    std::vector<std::pair<QString, std::vector<int>>> kinds;
    for (const ResourceUse& r : resources) {
        const QString name = Q(r.name);
        // One digit after a letter numbers a unit; "Zn4FP45" is a group's own name.
        const bool numbered = name.size() >= 2 && name.back().isDigit() && !name[name.size() - 2].isDigit();
        const QString kind = numbered ? name.chopped(1) : name;
        // A numbered kind has at least one number after its first use, so an empty list marks a
        // plain name. The test keeps the two apart: "X" and "X1" stay separate entries and print
        // as "X X1".
        auto at = std::find_if(kinds.begin(), kinds.end(),
                               [&](const auto& k) { return k.first == kind && k.second.empty() != numbered; });
        if (at == kinds.end()) {
            kinds.push_back({kind, {}});
            // push_back may reallocate and invalidate `at`, so it is taken again from the new end.
            at = kinds.end() - 1;
        }
        if (numbered)
            at->second.push_back(name.back().digitValue());
    }
    QStringList names;
    for (const auto& [kind, numbers] : kinds)
        names << kind + Numbers(numbers);
    return names.join(QLatin1Char(' '));
}

QStringList Annotations(const LoopModel& m, const QStringList& loopLines)
{
    if (!ModelFitsLines(m, static_cast<std::size_t>(loopLines.size())))
        return {};
    // Widths are measured over the whole loop first, so that the columns line up from one line to
    // the next.
    qsizetype lineWidth = 0, latencyWidth = 0, throughputWidth = 0;
    for (const QString& line : loopLines)
        lineWidth = std::max(lineWidth, line.size());
    for (const ModelledInstruction& i : m.instructions) {
        latencyWidth = std::max(latencyWidth, QString::number(i.latency).size());
        throughputWidth = std::max(throughputWidth, Figure(i.throughput).size());
    }
    QStringList out;
    for (qsizetype i = 0; i < loopLines.size(); ++i) {
        const ModelledInstruction& in = m.instructions[static_cast<std::size_t>(i)];
        const QString units = UnitNames(in.resources);
        // Holds only the text to append, not the line itself. The padding brings each line to the
        // longest plus two spaces: with a longest of 30, a line of 24 gets 8.
        out << QString(lineWidth - loopLines[i].size() + 2, QLatin1Char(' ')) +
                   QStringLiteral("lat %1  rthr %2")
                       .arg(QString::number(in.latency).rightJustified(latencyWidth),
                            Figure(in.throughput).rightJustified(throughputWidth)) +
                   (units.isEmpty() ? QString() : QStringLiteral("  ") + units);
    }
    return out;
}

}  // namespace lab
