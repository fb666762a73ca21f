#pragma once
// The text of the message box a window shows, after which the box is closed:
// empty when none is shown, or none goes, within five seconds.

#include <QMessageBox>
#include <QString>
#include <QTest>
#include <QWidget>

namespace testing_support {

inline QString TextOfMessageBoxAndClose(QWidget& w)
{
    QMessageBox* box = nullptr;
    if (!QTest::qWaitFor([&] { return (box = w.findChild<QMessageBox*>()) && box->isVisible(); }, 5000))
        return {};
    const QString text = box->text();
    box->close();
    if (!QTest::qWaitFor([&] { return !w.findChild<QMessageBox*>(); }, 5000))
        return {};
    return text;
}

}  // namespace testing_support
