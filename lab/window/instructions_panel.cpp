#include "lab/window/instructions_panel.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

#include "lab/inspect/disassembly.h"
#include "lab/window/focus_frame.h"

namespace lab {

namespace {

// Whether every printable ASCII character is as wide as every other in the
// font: what a listing in columns needs, whatever the font says of itself.
bool EquallyWide(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(QLatin1Char(' '));
    for (char c = '!'; c <= '~'; ++c)
        if (metrics.horizontalAdvance(QLatin1Char(c)) != width)
            return false;
    return width > 0;
}

// The listing's font: Qt's fixed font where its characters are equally wide,
// else the first family installed whose are, at the same size. Qt's fixed
// font is the family fontconfig gives for "monospace": one that does not say
// it is fixed-pitch (Noto Sans Mono), or, where monospace is set to another
// family, one that is not.
QFont ListingFont()
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (EquallyWide(fixed))
        return fixed;
    QStringList families = QFontDatabase::families();
    // Those that say they are fixed-pitch first: one of them is likely it.
    std::stable_partition(families.begin(), families.end(),
                          [](const QString& family) { return QFontDatabase::isFixedPitch(family); });
    for (const QString& family : families) {
        QFont font = fixed;
        font.setFamilies({family});
        if (EquallyWide(font))
            return font;
    }
    return fixed;
}

}  // namespace

InstructionsPanel::InstructionsPanel(Engine engine, QWidget* parent)
    : QWidget(parent), m_engine(std::move(engine)), m_header(new QLabel(this)), m_text(new QPlainTextEdit(this))
{
    m_header->setWordWrap(true);
    m_header->setMargin(4);
    m_header->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_header->setAccessibleName(QStringLiteral("Hot loop"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ShowFocusFrame(m_text);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);  // a listing reads in columns
    m_text->setFont(ListingFont());
    m_text->setAccessibleName(QStringLiteral("Instructions"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addWidget(m_text, 1);
}

void InstructionsPanel::ShowNothing(const QString& why)
{
    m_header->setText(why);
    m_text->clear();
    m_text->setExtraSelections({});
}

void InstructionsPanel::ShowSubject(const std::string& name, const std::string& ran)
{
    const QString subject = QString::fromStdString(name);
    const CodeSpan span = m_engine.code ? m_engine.code(ran.empty() ? name : ran) : CodeSpan{};
    const QString symbol = QString::fromStdString(span.symbol);
    if (!span.start) {
        ShowNothing(symbol.isEmpty()
                        ? QStringLiteral("%1: this build has no machine code to show for it.").arg(subject)
                        : QStringLiteral("%1 has no code of its own in this program: it runs %2.").arg(subject, symbol));
        return;
    }
    const QString address = QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(span.start), 0, 16);
    if (span.size == 0) {
        ShowNothing(QStringLiteral("%1: neither a symbol nor the call-frame table gives the length of its routine "
                                   "at %2, so it cannot be listed.")
                        .arg(subject, address));
        return;
    }
    const Disassembly d = span.bytes.empty()
                              ? Disassemble(span.start, span.size)
                              : Disassemble(span.bytes.data(), span.bytes.size(), reinterpret_cast<quintptr>(span.start));
    if (!d.error.empty()) {
        ShowNothing(QStringLiteral("%1: %2").arg(subject, QString::fromStdString(d.error)));
        return;
    }
    // A stripped program keeps the routine's extent for the unwinder, not its name.
    const QString routine =
        symbol.isEmpty() ? QStringLiteral("the routine at %1 (the program keeps no name for it)").arg(address) : symbol;
    QString header = QStringLiteral("%1: %2, %3 bytes\n%4")
                         .arg(subject, routine)
                         .arg(span.size)
                         .arg(QString::fromStdString(DescribeLoop(d)));
    if (d.undecoded)
        header += QStringLiteral("\n%1 bytes are no instruction Capstone knows (listed as .byte): "
                                 "the few after each may be misread.")
                      .arg(d.undecoded);
    m_header->setText(header);
    m_text->setPlainText(QString::fromStdString(FormatListing(d)));

    QList<QTextEdit::ExtraSelection> marks;
    if (d.loop) {
        QColor shade = palette().color(QPalette::Highlight);
        shade.setAlpha(70);
        for (std::size_t i = d.loop->first; i <= d.loop->last; ++i) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(m_text->document()->findBlockByNumber(static_cast<int>(i)));
            mark.format.setBackground(shade);
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            marks.append(mark);
        }
        // Start with the loop in sight.
        m_text->setTextCursor(QTextCursor(m_text->document()->findBlockByNumber(static_cast<int>(d.loop->last))));
        m_text->ensureCursorVisible();
        m_text->setTextCursor(QTextCursor(m_text->document()->findBlockByNumber(static_cast<int>(d.loop->first))));
        m_text->ensureCursorVisible();
    }
    m_text->setExtraSelections(marks);
}

}  // namespace lab
