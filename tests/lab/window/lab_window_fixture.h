#pragma once
// What the lab window's tests share: a fake lab that answers with fixed
// results (the sample run, less its counters and samples, with a slow
// kernel), or holds a run until it is told to go on or cancelled; the window
// read as a user reads it; a window shown at the start of each case.

#include <gtest/gtest.h>

#include <QChart>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lab/window/inputs_panel.h"
#include "lab/window/lab_window.h"
#include "lab/window/run_worker.h"
#include "tests/support/message_box_text.h"

class QProgressBar;
class QTableView;

namespace lab_window_test {

using lab::KernelResult;
using lab::LabResults;
using lab::LabWindow;

// The fixture of the report tests with no counters (and a note why), and a
// slow kernel whose time sorts wrongly as text (12.000 before 4.000).
LabResults Fixture();

class FakeLab {
public:
    LabResults results = Fixture();
    std::atomic<bool> hold{false};       // measure waits until Release or a cancel
    std::atomic<bool> sawCancel{false};
    std::atomic<int> runs{0};
    std::optional<lab::LabFailure> failure;
    lab::LabOptions lastRequest;         // read after a run has ended
    lab::RunProgress progress{"measuring", "avx2", 3, 40};  // told once, before a run holds
    // Written at request.writeResult, as the lab writes the sum of the pictures.
    QImage sum = [] {
        QImage gray(96, 64, QImage::Format_Grayscale8);
        gray.fill(123);
        return gray;
    }();

    // The next run waits again, though an earlier one was released.
    void Hold()
    {
        std::lock_guard lock(m_mutex);
        m_released = false;
        hold = true;
    }

    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }

    lab::Engine Engine();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
};

// QTRY_* reports to Qt Test, which these gtest cases do not run under: a
// wait that times out must fail the case, not return from it quietly.
bool Eventually(const std::function<bool()>& done);

QTableView* Table(LabWindow& w);
QProgressBar* Progress(LabWindow& w);

// Every cell as the user reads it, row by row in the view's order.
std::vector<QStringList> Cells(LabWindow& w);

// The row of a kernel, by its name in the first column.
QStringList Row(LabWindow& w, const QString& kernel);

QString StatusText(LabWindow& w);

// Open Results and Compare With as the File menu gives them a file: the read
// goes on off the GUI thread, and the results or a message box follow.
bool ReadToEnd(LabWindow& w, bool started, const QString& done);

bool Opened(LabWindow& w, const QString& path);

bool Compared(LabWindow& w, const QString& path);

using testing_support::TextOfMessageBoxAndClose;

std::string ReadAll(const QString& path);

void WriteAll(const QString& path, const std::string& text);

// The figures a chart shows: each series by name with its points or bars.
QStringList Figures(const QChart* chart);

QStringList FiguresOf(QChart* made);

// A tab's name without its number: "&3 Placement" is "Placement".
QString TabName(const QString& text);

int TabIndex(QTabWidget* tabs, const char* name);

// The lab window's settings file in this test run's settings folder.
QString LabSettingsPath();

// As a user types a name into a file dialog and presses Enter.
void ChooseFile(QFileDialog& dialog, const QString& path);

// A saved run of many samples, as a file: `n` more samples in the first
// kernel's first input.
std::string WithManySamples(LabResults r, std::size_t n);

template <class T>
T* Shown(QWidget& w, const char* name)
{
    T* found = nullptr;
    if (!QTest::qWaitFor([&] { return (found = w.findChild<T*>(QString::fromUtf8(name))) && found->isVisible(); }, 5000))
        return nullptr;
    return found;
}

// Made before the window: each case starts as on a first start, whatever a
// case before it left.
struct NoSettingsKept {
    NoSettingsKept()
    {
        QFile::remove(LabSettingsPath());
        QDir(LabSettingsPath()).removeRecursively();
    }
};

class LabWindowTest : public testing::Test {
protected:
    NoSettingsKept noSettings;
    FakeLab fake;
    LabWindow window{fake.Engine()};
    QTemporaryDir dir;

    void SetUp() override
    {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(dir.isValid());
    }

    void RunToEnd()
    {
        const int before = fake.runs;
        window.Run();
        ASSERT_TRUE(QTest::qWaitFor([&] { return fake.runs > before && !window.Measuring(); }, 5000));
    }

    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    lab::InputsPanel* Panel() { return window.findChild<lab::InputsPanel*>(); }
    template <class T>
    T* Named(const char* name)
    {
        for (T* w : window.findChildren<T*>())
            if (w->accessibleName() == QString::fromUtf8(name))
                return w;
        ADD_FAILURE() << "no control named " << name;
        return nullptr;
    }
    // Two pictures A and B, chosen in the panel.
    void ChoosePictures()
    {
        for (int which = 0; which < 2; ++which) {
            QImage picture(40 + 10 * which, 30, QImage::Format_RGB32);
            picture.fill(which ? Qt::darkBlue : Qt::darkRed);
            const QString path = Path(which ? "b.png" : "a.png");
            ASSERT_TRUE(picture.save(path));
            ASSERT_TRUE(Panel()->ChoosePicture(which, path));
        }
    }
    QStringList VisibleTabs()
    {
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
        QStringList visible;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i))
                visible << TabName(tabs->tabText(i));
        return visible;
    }
    void ShowTab(const QString& name)
    {
        auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
        for (int i = 0; i < tabs->count(); ++i)
            if (TabName(tabs->tabText(i)) == name)
                tabs->setCurrentIndex(i);
        ASSERT_EQ(TabName(tabs->tabText(tabs->currentIndex())), name);
    }
};

}  // namespace lab_window_test
