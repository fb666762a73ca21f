/*
 * Turns a dialog template into Qt widgets and runs them as a modal dialog. DoModal creates the
 * window hidden, sets its font, converts template units to pixels with that font, builds the
 * labels and buttons, lets FitTexts enlarge what does not fit, then calls OnInitDialog and blocks
 * in exec. By default a button click ends in EndDialog, whose argument becomes exec's return
 * value. The window is destroyed afterwards, so the next call builds a new one.
 */
#include "framework/dialogs/dialog.h"

#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "framework/docview/app.h"
#include "framework/objects/window_styles.h"
#include "framework/platform/modal_private.h"
#include "framework/resources/resources.h"
#include "framework/resources/resources_qt.h"
#include "framework/windows/wnd_private.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

using framework::WndAccess;

namespace {

// Dialog units: a quarter of the font's average character width across, an
// eighth of its height down.
struct DialogUnits {
    double x, y;
    // Adding 0.5 before the cast rounds to the nearest pixel: with x = 7, 50 units give 87.5 +
    // 0.5, so 88.
    int ToX(int dlu) const { return static_cast<int>(dlu * x / 4.0 + 0.5); }
    int ToY(int dlu) const { return static_cast<int>(dlu * y / 8.0 + 0.5); }
};

DialogUnits UnitsOf(const QFont& font)
{
    const QFontMetrics fm(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The average stays fractional so that rounding happens once, in ToX or ToY; letters 364
    // pixels wide in total give 7.0.
    return {fm.horizontalAdvance(letters) / 52.0, static_cast<double>(fm.height())};
}

// "&&" is a literal '&'; a single '&' only marks a mnemonic, which a label
// without a buddy does not use.
QString WithoutMnemonics(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // The second '&' of a pair is consumed here, so "Save && E&xit" becomes "Save & Exit".
            // A lone '&' at the end is dropped.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

// The texts' boxes are measured in the template's font, which this system
// may lack: a text that its box cannot hold in the font at hand wraps onto
// more lines, its box grows down (and across, for a word wider than the box)
// and what stands below it moves down with it. The dialog grows by as much,
// keeping its margins.
void FitTexts(QWidget& dialog, const std::vector<QLabel*>& texts, const std::vector<QWidget*>& controls)
{
    // A null QRect united with a rectangle gives that rectangle, so no seed is needed. The margins
    // must be taken before any control moves.
    QRect all;
    for (const QWidget* c : controls)
        all |= c->geometry();
    const int rightMargin = dialog.width() - all.right();
    const int bottomMargin = dialog.height() - all.bottom();
    for (QLabel* text : texts) {
        const QRect before = text->geometry();
        int width = before.width();
        for (const QString& word : text->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
            width = std::max(width, text->fontMetrics().horizontalAdvance(word) + 1);
        // The height is asked for at the widened width, and neither dimension drops below the
        // template's.
        const int height = std::max(before.height(), text->heightForWidth(width));
        if (width == before.width() && height == before.height())
            continue;
        text->resize(width, height);
        const int down = height - before.height();
        for (QWidget* c : controls) {
            const QRect r = c->geometry();
            // Only controls that start below the old box and overlap it horizontally move. A box
            // with top 10 and height 20 that grows to 35 pushes a button at 40 down to 55.
            // Positions are read afresh for each text, so several shifts add up.
            if (c != text && r.top() >= before.bottom() && r.left() <= before.right() && r.right() >= before.left())
                c->move(r.x(), r.y() + down);
        }
    }
    QRect now;
    for (const QWidget* c : controls)
        now |= c->geometry();
    dialog.setFixedSize(std::max(dialog.width(), now.right() + std::max(rightMargin, 0)),
                        std::max(dialog.height(), now.bottom() + std::max(bottomMargin, 0)));
}

class DialogWidget : public framework::Hosted<QDialog> {
public:
    using Hosted::Hosted;
};

}  // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

QWidget* CDialog::CreateWidget(QWidget* pParent)
{
    return new DialogWidget(pParent ? pParent->window() : nullptr);
}

int CDialog::DoModal()
{
    const DialogResource* tmpl = AfxLoadDialogTemplate(m_nIDTemplate);
    if (!tmpl)
        return -1;
    CWnd* parent = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    // A parent object that has no window yet cannot own the dialog, so the dialog is created
    // without one.
    if (parent && !parent->GetSafeHwnd())
        parent = nullptr;
    // Placed by the window system: centred over its parent.
    const RECT rectDefault{CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    // WS_VISIBLE is masked out so that the window stays hidden until exec shows it, with layout
    // and OnInitDialog already done.
    if (!CreateEx(0, nullptr, tmpl->caption, tmpl->style & ~WS_VISIBLE, rectDefault, parent, 0))
        return -1;
    auto* dialog = static_cast<QDialog*>(WndAccess::Widget(this));
    // The widget has to survive being closed, because DestroyWindow below takes it down after exec
    // has returned.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    dialog->setModal(true);

    QFont font = dialog->font();
    if ((tmpl->style & DS_SETFONT) && tmpl->font) {
        // The template's face where the system has it, else the system's own.
        font.setFamily(QString::fromUtf8(tmpl->font));
        font.setPointSize(tmpl->pointSize);
        dialog->setFont(font);
        // Read back from the dialog, so the units are measured in the font its controls inherit.
        font = dialog->font();
    }
    const DialogUnits units = UnitsOf(font);
    dialog->setFixedSize(units.ToX(tmpl->cx), units.ToY(tmpl->cy));

    std::vector<QLabel*> texts;
    std::vector<QWidget*> controls;
    for (const DialogControl& c : tmpl->controls) {
        const QRect rect(units.ToX(c.x), units.ToY(c.y), units.ToX(c.cx), units.ToY(c.cy));
        const QString text = QString::fromUtf8(c.text ? c.text : "");
        if (c.kind == DialogControlClass::Static) {
            auto* label = new QLabel(dialog);
            if ((c.style & SS_TYPEMASK) == SS_ICON) {
                const QIcon icon = framework::LoadIcon(c.imageId);
                label->setPixmap(icon.pixmap(32, 32));
                // Icons keep a fixed 32 by 32 box whatever size the template gives, and stay out
                // of the list of texts to fit.
                label->setGeometry(QRect(rect.topLeft(), QSize(32, 32)));
            } else {
                label->setTextFormat(Qt::PlainText);
                label->setText((c.style & SS_NOPREFIX) ? text : WithoutMnemonics(text));
                label->setWordWrap(true);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setGeometry(rect);
                texts.push_back(label);
            }
            controls.push_back(label);
            // c is a reference into the template's array, so the address difference is its index:
            // the third control is named "control2".
            label->setObjectName(QStringLiteral("control%1").arg(&c - tmpl->controls.data()));
        } else {
            auto* button = new QPushButton(text, dialog);
            button->setGeometry(rect);
            controls.push_back(button);
            button->setObjectName(QStringLiteral("control%1").arg(&c - tmpl->controls.data()));
            if ((c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
                button->setDefault(true);
                button->setFocus();
            }
            const int id = c.id;
            // The id is captured by value because the click comes after the loop variable is gone.
            // OnOK and OnCancel are virtual, so a derived dialog can intercept those two; other
            // ids end the dialog directly.
            QObject::connect(button, &QPushButton::clicked, dialog, [this, id] {
                if (id == IDOK)
                    OnOK();
                else if (id == IDCANCEL)
                    OnCancel();
                else
                    EndDialog(id);
            });
        }
    }
    // Runs once all controls exist, since a growing text may have to push down one that was
    // created after it.
    FitTexts(*dialog, texts, controls);
    OnInitDialog();
    int code;
    {
        framework::ModalScope modal;
        code = dialog->exec();
    }
    DestroyWindow();
    // Closing by Escape or the close box yields Rejected, which is 0, and is reported as IDCANCEL;
    // button ids pass through unchanged.
    return code == QDialog::Rejected ? IDCANCEL : code;
}

void CDialog::EndDialog(int nResult)
{
    // The cast gives null when there is no dialog widget, and the call then does nothing.
    if (auto* dialog = dynamic_cast<QDialog*>(WndAccess::Widget(this)))
        dialog->done(nResult);
}

BOOL CDialog::OnInitDialog()
{
    return TRUE;
}

void CDialog::OnOK()
{
    // An override that returns without calling EndDialog keeps the dialog open, for instance when
    // input is not acceptable.
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}
