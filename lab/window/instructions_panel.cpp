#include "lab/window/instructions_panel.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "lab/inspect/disassembly.h"
#include "lab/window/focus_frame.h"
#include "lab/window/loop_annotation.h"
#include "lab/window/thread_job.h"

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

// `top` drawn over `under`: a shade as it shows on the listing, opaque, so
// that the legend's swatch is the very colour of the lines.
QColor Over(const QColor& top, const QColor& under)
{
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + under.redF() * (1 - a), top.greenF() * a + under.greenF() * (1 - a),
                            top.blueF() * a + under.blueF() * (1 - a));
}

QColor LoopShade(const QPalette& palette)
{
    QColor shade = palette.color(QPalette::Highlight);
    shade.setAlpha(70);
    return Over(shade, palette.color(QPalette::Base));
}

// The chain's: the hue across the colour wheel from the highlight's (orange
// beside a blue), and orange where the highlight is a gray.
QColor ChainShade(const QPalette& palette)
{
    const QColor highlight = palette.color(QPalette::Highlight);
    const int hue = highlight.hsvHue() < 0 || highlight.hsvSaturation() < 40 ? 30 : (highlight.hsvHue() + 180) % 360;
    return Over(QColor::fromHsv(hue, 210, 255, 120), palette.color(QPalette::Base));
}

QString Swatch(const QColor& colour)
{
    return QStringLiteral("<span style=\"background-color:%1\">&nbsp;&nbsp;&nbsp;&nbsp;</span>").arg(colour.name());
}

}  // namespace

InstructionsPanel::InstructionsPanel(Engine engine, QWidget* parent)
    : QWidget(parent),
      m_engine(std::move(engine)),
      m_header(new QLabel(this)),
      m_legend(new QLabel(this)),
      m_text(new QPlainTextEdit(this)),
      m_job(new ThreadJob(this))
{
    m_header->setWordWrap(true);
    m_header->setMargin(4);
    m_header->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_header->setAccessibleName(QStringLiteral("Hot loop"));
    m_legend->setWordWrap(true);
    m_legend->setMargin(4);
    m_legend->setTextFormat(Qt::RichText);
    m_legend->setAccessibleName(QStringLiteral("Shades"));
    m_legend->hide();
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ShowFocusFrame(m_text);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);  // a listing reads in columns
    m_text->setFont(ListingFont());
    m_text->setAccessibleName(QStringLiteral("Instructions"));
    m_text->document()->setUndoRedoEnabled(false);  // the annotations are added as edits
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addWidget(m_legend);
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
    // Whatever was asked before is no longer shown, nor its model.
    ++m_listings;
    m_waiting.reset();
    m_loop.reset();
    m_legend->hide();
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
    Disassembly d = span.bytes.empty()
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
    ShowListing(d, header);
    if (d.loop && m_engine.model)
        AskModel(m_listings, std::move(d));
}

void InstructionsPanel::ShowListing(const Disassembly& d, const QString& header)
{
    m_listingHeader = header;
    m_header->setText(d.loop && m_engine.model ? header + QStringLiteral("\nThe model of the loop is being made...")
                                               : header);
    m_text->setPlainText(QString::fromStdString(FormatListing(d)));
    m_loop = d.loop;
    Shade({});
    if (d.loop) {
        // Start with the loop in sight.
        m_text->setTextCursor(QTextCursor(m_text->document()->findBlockByNumber(static_cast<int>(d.loop->last))));
        m_text->ensureCursorVisible();
        m_text->setTextCursor(QTextCursor(m_text->document()->findBlockByNumber(static_cast<int>(d.loop->first))));
        m_text->ensureCursorVisible();
    }
}

void InstructionsPanel::Shade(const std::vector<std::size_t>& chain)
{
    QList<QTextEdit::ExtraSelection> marks;
    if (m_loop) {
        const QColor loopShade = LoopShade(palette()), chainShade = ChainShade(palette());
        for (std::size_t i = m_loop->first; i <= m_loop->last; ++i) {
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(m_text->document()->findBlockByNumber(static_cast<int>(i)));
            const bool onChain = std::find(chain.begin(), chain.end(), i - m_loop->first) != chain.end();
            mark.format.setBackground(onChain ? chainShade : loopShade);
            mark.format.setProperty(QTextFormat::FullWidthSelection, true);
            marks.append(mark);
        }
    }
    m_text->setExtraSelections(marks);
}

void InstructionsPanel::AskModel(std::uint64_t listing, Disassembly d)
{
    if (m_job->Running()) {  // its model is dropped as it comes; this one's is made next
        m_waiting.emplace(listing, std::move(d));
        return;
    }
    m_job->Start<LoopModel>(
        [model = m_engine.model, d = std::move(d)] {
            try {
                return model(d);
            } catch (const std::exception& e) {
                LoopModel failed;
                failed.why = e.what();
                return failed;
            }
        },
        [this, listing](LoopModel m) { ModelMade(listing, m); });
}

void InstructionsPanel::ModelMade(std::uint64_t listing, const LoopModel& m)
{
    if (listing == m_listings && m_loop)
        Annotate(m);
    if (m_waiting) {
        auto [next, d] = std::move(*m_waiting);
        m_waiting.reset();
        AskModel(next, std::move(d));
    }
}

void InstructionsPanel::Annotate(const LoopModel& m)
{
    const std::size_t lines = m_loop->last - m_loop->first + 1;
    m_header->setText(m_listingHeader + QLatin1Char('\n') + ModelSummary(m, lines));
    if (!ModelFitsLines(m, lines))
        return;
    QTextDocument* document = m_text->document();
    QStringList loopLines;
    for (std::size_t i = m_loop->first; i <= m_loop->last; ++i)
        loopLines << document->findBlockByNumber(static_cast<int>(i)).text();
    const QStringList notes = Annotations(m, loopLines);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const QTextBlock block = document->findBlockByNumber(static_cast<int>(m_loop->first + i));
        cursor.setPosition(block.position() + block.length() - 1);
        cursor.insertText(notes[i]);
    }
    cursor.endEditBlock();
    const std::vector<std::size_t> chain =
        m.limit.kind == LoopLimit::Kind::chain ? m.limit.chain : std::vector<std::size_t>{};
    Shade(chain);
    QString legend = Swatch(LoopShade(palette())) + QStringLiteral(" the hot loop");
    if (!chain.empty())
        legend += QStringLiteral("&nbsp;&nbsp;&nbsp;") + Swatch(ChainShade(palette())) +
                  QStringLiteral(" the chain of dependent instructions that limits it");
    legend += QStringLiteral("<br>After each of the loop's lines: lat, its latency, and rthr, its reciprocal "
                             "throughput, in cycles; then the units it uses.");
    m_legend->setText(legend);
    m_legend->show();
}

}  // namespace lab
