#pragma once
// The machine code of the selected kernel as this build compiled it,
// disassembled at run time, with its hot loop marked: the loop's address and
// its offset within a 64-byte line.

#include <string>

#include <QWidget>

#include "lab/session/engine.h"

class QLabel;
class QPlainTextEdit;

namespace lab {

class InstructionsPanel : public QWidget {
public:
    explicit InstructionsPanel(Engine engine, QWidget* parent = nullptr);
    // Shows the subject's code, or why there is none to show; where the
    // results name the routine it ran (the threaded kernel's builtin), that one's.
    void ShowSubject(const std::string& name, const std::string& ran = {});

private:
    void ShowNothing(const QString& why);

    Engine m_engine;
    QLabel* m_header = nullptr;      // the routine and where its loop is
    QPlainTextEdit* m_text = nullptr;  // the listing, the loop's lines highlighted
};

}  // namespace lab
