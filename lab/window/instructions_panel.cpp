#include "lab/window/instructions_panel.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace lab {

InstructionsPanel::InstructionsPanel(Engine engine, QWidget* parent)
    : QWidget(parent), m_engine(std::move(engine)), m_text(new QPlainTextEdit(this))
{
    m_text->setReadOnly(true);
    m_text->setAccessibleName(QStringLiteral("Instructions"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
}

void InstructionsPanel::ShowSubject(const std::string& name)
{
    m_text->setPlainText(QString::fromStdString(name) + QStringLiteral(": no disassembly yet"));
}

}  // namespace lab
