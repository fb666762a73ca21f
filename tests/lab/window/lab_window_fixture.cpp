/*
 * Answers the lab window's requests with fixed results and reads its widgets back as text for
 * tests to compare. Of the engine's functions, measure alone captures the FakeLab, by pointer, so
 * the fake must outlive every run of that engine. It records the request, reports progress, waits
 * if held, then throws or returns; Hold and Release steer the wait through m_released under
 * m_mutex. The window helpers find widgets by object name, and those that wait go through
 * Eventually.
 */
#include "lab_window_fixture.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTableView>
#include <QXYSeries>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

#include "lab/report/json.h"
#include "lab/report/sample_results.h"
#include "support/isolated_settings.h"

namespace lab_window_test {

LabResults Fixture()
{
    LabResults r = lab_sample::FullResults();
    for (KernelResult& k : r.kernels) {
        k.cyclesPerPixel = k.instructionsPerPixel = k.ipc = k.branchMissesPerPixel = k.l1dMissesPerPixel = std::nullopt;
        k.timing.counters.clear();
    }
    std::mt19937_64 rng(5);
    // Added after the loop above, so the clearing does not touch it. The fixed seed gives the same
    // samples on each call.
    r.kernels.push_back(lab_sample::TimedKernel("slow", 12e-3, 41, rng));
    r.inputs = {{"patterns", "the two test patterns"}, {"random", "random planes, seed 7"}};
    r.samplesIncluded = false;
    return r;
}

lab::Engine FakeLab::Engine()
{
    lab::Engine e;
    e.subjects = [](const lab::LabOptions& o) {
        std::vector<lab::SubjectInfo> s = {
            {"run-basic", "Run Basic", KernelResult::Kind::command, true, {}},
            {"avx2", "AVX2", KernelResult::Kind::builtin, true, {}},
            {"avx512bw", "AVX-512BW", KernelResult::Kind::builtin, false, "this processor has no AVX-512BW"},
            {"copy", "the memory floor", KernelResult::Kind::floor, true, {}},
        };
        for (const std::string& user : o.userKernels) {
            // A name that starts with "bad.so" fails the whole list: the throw also drops the
            // entries already gathered.
            if (user.starts_with("bad.so"))
                throw lab::LabFailure{2, "cannot load bad.so: no such file"};
            s.push_back({user, "yours", KernelResult::Kind::user, true, {}});
        }
        return s;
    };
    e.measure = [this](const lab::LabOptions& o, const lab::RunControl& control) -> std::optional<LabResults> {
        // Counts a run's start, not its end, which is why RunToEnd also waits for Measuring() to
        // turn false.
        ++runs;
        lastRequest = o;
        control.progress(progress.stage, progress.done, progress.total, progress.subject);
        if (hold) {
            // The flag is polled as the lab's rounds poll it. A run the
            // window never cancels ends on its own, so that a broken
            // Cancel fails the test instead of hanging it.
            std::unique_lock lock(m_mutex);
            // Longer than the five seconds of Eventually, so a test waiting on a cancel gives up
            // before the run ends by itself.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // wait_for gives up the mutex while it sleeps, so Release can get in. The 1 ms limit
            // is needed because a cancel does not notify m_wake.
            while (!m_released && !control.Cancelled() && std::chrono::steady_clock::now() < deadline)
                m_wake.wait_for(lock, std::chrono::milliseconds(1));
            if (control.Cancelled()) {
                sawCancel = true;
                return std::nullopt;
            }
        }
        // Comes after the hold, so a held run can be released into a failure, and before the sum
        // is written, so a failed run leaves no picture.
        if (failure)
            throw *failure;
        // A null sum makes save write nothing, which is how a test gets a run without a picture.
        if (!o.writeResult.empty())
            sum.save(QString::fromStdString(o.writeResult));
        return results;
    };
    e.code = [](const std::string&) { return lab::CodeSpan{}; };
    return e;
}

bool Eventually(const std::function<bool()>& done)
{
    // qWaitFor runs the event loop between checks, so work queued for the GUI thread is done while
    // the test waits.
    return QTest::qWaitFor(done, 5000);
}

QTableView* Table(LabWindow& w) { return w.findChild<QTableView*>(QStringLiteral("results")); }
QProgressBar* Progress(LabWindow& w) { return w.findChild<QProgressBar*>(QStringLiteral("progress")); }

std::vector<QStringList> Cells(LabWindow& w)
{
    QAbstractItemModel* m = Table(w)->model();
    std::vector<QStringList> rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c)
            row << m->index(r, c).data().toString();
        rows.push_back(row);
    }
    return rows;
}

QStringList Row(LabWindow& w, const QString& kernel)
{
    // The " (" keeps a longer name from matching: "copy" finds "copy" and "copy (x)" but not
    // "copy2". No match gives an empty list, so check it before indexing.
    for (const QStringList& row : Cells(w))
        if (row[0] == kernel || row[0].startsWith(kernel + QStringLiteral(" (")))
            return row;
    return {};
}

QString StatusText(LabWindow& w)
{
    return w.findChild<QLabel*>(QStringLiteral("status"))->text();
}

bool ReadToEnd(LabWindow& w, bool started, const QString& done)
{
    // A read that did not start fails at once, without waiting. The status is compared only after
    // reading has ended.
    return started && Eventually([&] { return !w.Reading(); }) && StatusText(w) == done;
}

bool Opened(LabWindow& w, const QString& path)
{
    return ReadToEnd(w, w.OpenResults(path), QStringLiteral("Opened %1.").arg(path));
}

bool Compared(LabWindow& w, const QString& path)
{
    return ReadToEnd(w, w.CompareWith(path), QStringLiteral("Compared with %1.").arg(path));
}

std::string ReadAll(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteAll(const QString& path, const std::string& text)
{
    // The temporary stream closes at the end of this statement, so the file is complete on return.
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

QStringList Figures(const QChart* chart)
{
    // The title comes first, then a line per series: points (1,2) and (3,4) of "avx2" give "avx2:
    // 1,2 3,4".
    QStringList figures{chart->title()};
    for (QAbstractSeries* series : chart->series()) {
        QString line = series->name() + QLatin1Char(':');
        if (auto* xy = qobject_cast<QXYSeries*>(series))
            for (const QPointF& p : xy->points())
                line += QStringLiteral(" %1,%2").arg(p.x()).arg(p.y());
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(series))
            for (const QBarSet* set : bars->barSets())
                for (int i = 0; i < set->count(); ++i)
                    line += QStringLiteral(" %1=%2").arg(set->label()).arg(set->at(i));
        figures << line;
    }
    return figures;
}

QStringList FiguresOf(QChart* made)
{
    // Takes ownership: the chart is deleted once its figures are copied out.
    const std::unique_ptr<QChart> chart(made);
    return Figures(chart.get());
}

QString TabName(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^&[1-9] "));
    return QString(text).remove(number);
}

int TabIndex(QTabWidget* tabs, const char* name)
{
    for (int i = 0; i < tabs->count(); ++i)
        if (TabName(tabs->tabText(i)) == QString::fromUtf8(name))
            return i;
    return -1;
}

QString LabSettingsPath()
{
    return QString::fromStdString(testing_support::ConfigHome()) +
           QStringLiteral("/Local AppWizard-Generated Applications/Quorvex Lab.conf");
}

void ChooseFile(QFileDialog& dialog, const QString& path)
{
    // The name Qt's own file dialog gives its line edit. A failed assertion leaves only this
    // function; the caller goes on.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}

std::string WithManySamples(LabResults r, std::size_t n)
{
    r.samplesIncluded = true;
    std::string text = lab::ToJson(r);
    const std::string samples = "\"samples\": [\n";
    std::string more;
    more.reserve(n * 8);
    for (std::size_t i = 0; i < n; ++i)
        more += "0.0001, ";
    // The new samples go before the first existing one, which must be there because the inserted
    // text ends in a comma: n = 2 turns "0.004" into "0.0001, 0.0001, 0.004".
    return text.insert(text.find(samples) + samples.size(), more);
}

}  // namespace lab_window_test
