// The lab window from the keyboard and to a screen reader: every control
// named, every command with a mnemonic and a shortcut, Tab round the window,
// the Help menu, column titles shown whole, the Inputs tab on a short window.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

#include "quorvex_version.h"

#include "lab/window/lab_window.h"
#include "lab/window/picture_thumbnail.h"
#include "lab_window_fixture.h"

namespace {

using namespace lab_window_test;

TEST_F(LabWindowTest, EveryControlHasAnAccessibleName)
{
    RunToEnd();
    int controls = 0;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(&window))
            continue;
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
            continue;  // a spin box's own line edit: the spin box carries the name
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w->parentWidget()); area && area->viewport() == w)
            continue;  // the same for a view's viewport
        ++controls;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className() << " " << w->objectName().toStdString() << " in "
                                                 << w->parentWidget()->metaObject()->className();
    }
    EXPECT_GT(controls, 10);
}

TEST_F(LabWindowTest, EveryCommandHasAMnemonicAndAShortcut)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quorvex Lab"));
    QMenuBar* bar = window.menuBar();
    QStringList missing;
    for (QAction* menu : bar->actions()) {
        ASSERT_TRUE(menu->menu());
        EXPECT_TRUE(menu->text().contains('&')) << menu->text().toStdString();
        QSet<QChar> mnemonics;
        for (QAction* a : menu->menu()->actions()) {
            if (a->isSeparator())
                continue;
            const qsizetype amp = a->text().indexOf('&');
            // The About boxes have none, in this program as in every other.
            const bool about = a->menuRole() == QAction::AboutRole || a->menuRole() == QAction::AboutQtRole;
            if (amp < 0 || (a->shortcut().isEmpty() && !about))
                missing << a->text();
            else
                EXPECT_FALSE(mnemonics.contains(a->text()[amp + 1].toLower()))
                    << "two commands of a menu share a mnemonic: " << a->text().toStdString();
            if (amp >= 0)
                mnemonics.insert(a->text()[amp + 1].toLower());
        }
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();

    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(Eventually([&] { return !window.isVisible(); }));
}

// Help: the lab's own help text, built in, with F1; About names the version.
TEST_F(LabWindowTest, TheHelpMenuShowsTheLabsHelpAndAboutTheVersion)
{
    QMenu* help = nullptr;
    for (QAction* menu : window.menuBar()->actions())
        if (menu->text() == QStringLiteral("&Help"))
            help = menu->menu();
    ASSERT_TRUE(help);
    QStringList items;
    for (QAction* a : help->actions())
        if (!a->isSeparator())
            items << a->text();
    EXPECT_EQ(items, (QStringList{"Quorvex Lab &Help", "&About Quorvex Lab", "About &Qt"}));
    EXPECT_EQ(window.menuBar()->actions().last()->menu(), help) << "the last menu, as in every program";

    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F1);
    QDialog* shown = nullptr;
    ASSERT_TRUE(Eventually([&] { return (shown = window.findChild<QDialog*>(QStringLiteral("lab help"))) && shown->isVisible(); }));
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Quorvex Lab Help"));
    const QString text = shown->findChild<QTextBrowser*>()->toPlainText();
    for (const char* says : {"Quorvex Lab", "Run (Ctrl+R)", "Save, Discard or Cancel", "Alt and the number", "man quorvex"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(says))) << says << " not in the help:\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("**"))) << "shown as formatted text, not as its Markdown";
    shown->close();

    for (QAction* a : help->actions())
        if (a->text() == QStringLiteral("&About Quorvex Lab"))
            a->trigger();
    QMessageBox* about = nullptr;
    ASSERT_TRUE(Eventually([&] { return (about = window.findChild<QMessageBox*>(QStringLiteral("about"))) && about->isVisible(); }));
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About Quorvex Lab"));
    EXPECT_EQ(about->text(), QStringLiteral("Quorvex Lab " QUORVEX_VERSION));
    about->close();
}

// Tab from the first kernel round the window and back, with each tab of the
// charts shown: every control once, the table left in one press, and each
// stop drawn otherwise while it has the focus than once the focus has gone on.
TEST_F(LabWindowTest, TabGoesRoundEveryControlOnceAndEachStopShowsItsFocus)
{
    RunToEnd();
    const QStringList controls = {"avx2", "copy", "Add Kernel", "Threads", "Repetitions", "Processes", "Sweep", "Placement", "Explain", "Run",
                                  "Chart tabs"};
    const QStringList views = {"Machine", "Results", "run-basic"};
    const struct {
        const char* tab;
        QStringList page;  // the stops of the tab's page
    } cases[] = {
        {"Time", {}},  // a chart is no stop
        {"Why", {}},   // nor its sentence
        {"Instructions", {"Instructions"}},
        {"Inputs",
         {"Patterns", "Random", "Zeros", "Full", "Saturate", "Images", "Saturation sweep", "Choose picture A",
          "Picture A", "Choose picture B", "Picture B", "A + B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        ShowTab(QString::fromUtf8(c.tab));
        QWidget* first = Named<QCheckBox>("run-basic");
        ASSERT_TRUE(first);
        first->setFocus();
        ASSERT_TRUE(Eventually([&] { return first->hasFocus(); }));
        const QStringList expected = controls + c.page + views;
        // One press more, to see the first one's focus as Tab gave it (a
        // focus set by a call is not marked).
        QStringList stops;
        QWidget* last = nullptr;
        QImage focused;
        for (int i = 0; i <= expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            ASSERT_TRUE(now);
            EXPECT_TRUE(now->hasFocus());
            stops << now->accessibleName();
            if (last) {
                EXPECT_NE(last->grab().toImage(), focused) << last->accessibleName().toStdString() << " shows no focus";
            }
            last = now;
            focused = now->grab().toImage();
            // The views that draw their focus themselves: a frame in the highlight colour.
            if (now->property("focusFrame").toBool() || qobject_cast<lab::PictureThumbnail*>(now)) {
                EXPECT_EQ(focused.pixelColor(1, focused.height() / 2), now->palette().color(QPalette::Highlight))
                    << now->accessibleName().toStdString() << " draws no focus frame";
            }
        }
        EXPECT_EQ(stops.mid(0, expected.size()), expected) << stops.join(", ").toStdString();
    }
}

// Within the table the arrow keys move; Tab leaves it, and Ctrl+Tab turns the
// charts' tabs where the focus is in them, as Qt's tab widgets do.
TEST_F(LabWindowTest, ArrowsMoveInTheTableAndCtrlTabTurnsTheChartsTabs)
{
    RunToEnd();
    QTableView* table = Table(window);
    table->setFocus();
    ASSERT_TRUE(Eventually([&] { return table->hasFocus(); }));
    ASSERT_EQ(table->currentIndex().row(), 0);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->currentIndex().row(), 1);
    const int column = table->currentIndex().column();
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_FALSE(table->hasFocus()) << "Tab stays in the table";
    EXPECT_EQ(table->currentIndex().row(), 1);
    EXPECT_EQ(table->currentIndex().column(), column) << "Tab moved to the next cell";

    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("charts"));
    ShowTab(QStringLiteral("Inputs"));
    QCheckBox* zeros = Named<QCheckBox>("Zeros");
    zeros->setFocus();
    ASSERT_TRUE(Eventually([&] { return zeros->hasFocus(); }));
    QTest::keyClick(zeros, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(TabName(tabs->tabText(tabs->currentIndex())), QStringLiteral("Inputs chart"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(TabName(tabs->tabText(tabs->currentIndex())), QStringLiteral("Inputs"));
}

// Before any run, and after one, each column is as wide as its title at
// least, in the header's own font.
TEST_F(LabWindowTest, EachColumnTitleIsShownWhole)
{
    QHeaderView* header = Table(window)->horizontalHeader();
    const QFontMetrics metrics(header->font());
    for (const char* when : {"before any run", "after a run"}) {
        SCOPED_TRACE(when);
        if (std::string(when) == "after a run")
            RunToEnd();
        for (int c = 0; c < header->count(); ++c) {
            const QString title = header->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_GE(header->sectionSize(c), metrics.horizontalAdvance(title)) << title.toStdString();
            EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << title.toStdString();
        }
    }
}

// On a short window the Inputs tab scrolls: it opens at its top with the bar's
// thumb there too, the Choose buttons in sight, and a larger value shows what
// is further down.
TEST_F(LabWindowTest, TheInputsTabOpensAtItsTopWithItsChooseButtonsInSight)
{
    window.resize(1000, 500);
    ShowTab(QStringLiteral("Inputs"));
    auto* page = window.findChild<QScrollArea*>(QStringLiteral("inputs"));
    ASSERT_TRUE(page);
    QScrollBar* bar = page->verticalScrollBar();
    ASSERT_TRUE(Eventually([&] { return bar->isVisible() && bar->maximum() > 0; })) << "it does not scroll at this size";
    QWidget* viewport = page->viewport();
    const auto inSight = [&](QWidget* w) {
        return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
    };
    const auto bottomInSight = [&](QWidget* w) {  // it may be out of sight sideways
        const int bottom = w->mapTo(viewport, QPoint(0, w->height())).y();
        return bottom > 0 && bottom <= viewport->height();
    };
    EXPECT_EQ(bar->value(), 0);
    QWidget* top = Named<QCheckBox>("Patterns");
    EXPECT_TRUE(inSight(top));
    for (const char* name : {"Choose picture A", "Choose picture B"})
        EXPECT_TRUE(inSight(Named<QPushButton>(name))) << name;
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    const auto thumb = [&] {
        option.sliderPosition = option.sliderValue = bar->value();
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    };
    const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
    EXPECT_EQ(thumb().top(), groove.top()) << "the thumb is not at the top";

    QWidget* sum = Named<lab::PictureThumbnail>("A + B");
    const int before = sum->mapTo(viewport, QPoint(0, 0)).y();
    bar->setValue(bar->maximum());
    EXPECT_EQ(sum->mapTo(viewport, QPoint(0, 0)).y(), before - bar->maximum()) << "the page moved otherwise than its bar";
    EXPECT_EQ(thumb().bottom(), groove.bottom()) << "the thumb is not at the bottom";
    EXPECT_FALSE(inSight(top));
    EXPECT_TRUE(bottomInSight(sum)) << "the bottom of the page is not in sight at the bar's end";
}

}  // namespace
