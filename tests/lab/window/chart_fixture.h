#pragma once
// What the chart tests share: the results they chart, made from the sample
// run, and the parts of a chart read back (its series, labels, notes,
// categories and whiskers).

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <QBarCategoryAxis>
#include <QChart>
#include <QLineSeries>
#include <QStringList>

#include "lab/report/results.h"

namespace chart_test {

using lab::KernelResult;

lab::Summary Around(double median, double spread);

KernelResult Kernel(const std::string& name, KernelResult::Kind kind, double median, double spread, double vsFloor);

// The sample run with eight kernels that were timed, two of them the floors
// (one thread and threads) and one the fastest, one WRONG and one skipped;
// every figure different from the others, each ratio to the floor the one
// the lab gives: the median over the copy's scaled to three planes. Three
// inputs, a sweep, the placement of two loops and a saturation sweep.
lab::LabResults Fixture();

const KernelResult& ByName(const lab::LabResults& r, const QString& name);

template <typename T>
std::vector<T*> SeriesOf(QChart* chart)
{
    std::vector<T*> found;
    for (QAbstractSeries* s : chart->series())
        if (auto* t = qobject_cast<T*>(s))
            found.push_back(t);
    return found;
}

// The labels kept beside points of the plot, and the notes.
QStringList Texts(QChart* chart, const char* kind);

QBarCategoryAxis* Categories(QChart* chart);

// Whiskers are the unnamed lines of six points (a cap at either end); by
// their height, the category (or the bar within it) they stand on.
std::vector<QLineSeries*> Whiskers(QChart* chart);

std::pair<double, double> XRange(const QLineSeries* line);

QLineSeries* Named(QChart* chart, const QString& name);

// A comparison of three kernels, one each slower, faster and the same.
QChart* Comparison();

class Charts : public ::testing::Test {
protected:
    lab::LabResults results = Fixture();
};

}  // namespace chart_test
