#include "framework/docview/floating_toolbar.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

#include "framework/docview/flow_layout.h"

namespace framework {

namespace {

// The mark between groups of buttons, as the docked bar draws it, as tall
// as the buttons.
class Separator : public QWidget {
public:
    using QWidget::QWidget;

    QSize sizeHint() const override
    {
        const auto* button = parentWidget()->findChild<QToolButton*>();
        return {style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, this),
                button ? button->sizeHint().height() : 0};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        option.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &painter, this);
    }
};

}  // namespace

FloatingToolBar::FloatingToolBar(QToolBar& bar, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowDoesNotAcceptFocus),
      m_bar(bar),
      m_flow(new FlowLayout(this))
{
    setObjectName(QStringLiteral("floatingToolbar"));
    setWindowTitle(bar.windowTitle());
    // The document windows keep the keyboard while a button is clicked.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);
    const int margin = style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this) +
                       style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, this);
    const int grip = style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, this);
    m_flow->setContentsMargins(margin + grip, margin, margin, margin);
    m_flow->setSpacing(style()->pixelMetric(QStyle::PM_ToolBarItemSpacing, nullptr, this));
    // The window sizes itself to its rows (see resizeEvent), not the layout.
    m_flow->setSizeConstraint(QLayout::SetNoConstraint);
}

FloatingToolBar::~FloatingToolBar() = default;

void FloatingToolBar::MirrorButtons(const std::function<void(QToolButton&)>& made)
{
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (QAction* action : m_bar.actions()) {
        if (action->isSeparator()) {
            m_flow->AddSeparator(new Separator(this));
            continue;
        }
        auto* button = new QToolButton(this);
        button->setDefaultAction(action);
        button->setAutoRaise(true);
        button->setIconSize(m_bar.iconSize());
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setFocusPolicy(Qt::NoFocus);
        m_flow->addWidget(button);
        made(*button);
    }
    setMinimumSize(m_flow->minimumSize());
}

QRect FloatingToolBar::GripRect() const
{
    const int frame = style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this);
    const int grip = style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, this);
    return QRect(frame, frame, grip, height() - 2 * frame);
}

bool FloatingToolBar::event(QEvent* e)
{
    // A button's prompt goes on to the main window's status bar; a window of
    // its own would stop it here.
    if (e->type() == QEvent::StatusTip && parentWidget()) {
        QCoreApplication::sendEvent(parentWidget(), e);
        return true;
    }
    return QWidget::event(e);
}

void FloatingToolBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    option.rect = GripRect();
    option.state |= QStyle::State_Horizontal;
    style()->drawPrimitive(QStyle::PE_IndicatorToolBarHandle, &option, &painter, this);
}

void FloatingToolBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !GripRect().contains(e->position().toPoint()))
        return QWidget::mousePressEvent(e);
    m_pressed = true;
    m_handedOver = false;
    m_pressedAt = e->globalPosition().toPoint();
}

void FloatingToolBar::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_pressed) {
        if (GripRect().contains(e->position().toPoint()))
            setCursor(Qt::SizeAllCursor);
        else
            unsetCursor();
        return QWidget::mouseMoveEvent(e);
    }
    if (!m_handedOver) {
        if ((e->globalPosition().toPoint() - m_pressedAt).manhattanLength() <= QApplication::startDragDistance())
            return;
        m_handedOver = true;
        if (gripDragged)
            gripDragged(m_pressedAt);
    }
    PassToBar(*e);
}

void FloatingToolBar::mouseReleaseEvent(QMouseEvent* e)
{
    const bool handedOver = m_pressed && m_handedOver;
    m_pressed = m_handedOver = false;
    if (handedOver)
        PassToBar(*e);
    else
        QWidget::mouseReleaseEvent(e);
}

void FloatingToolBar::PassToBar(QMouseEvent& e)
{
    // Where the window system gives the bar the pointer outright (it grabs
    // it once the drag starts), nothing comes here any more.
    const QPoint global = e.globalPosition().toPoint();
    QMouseEvent passed(e.type(), m_bar.mapFromGlobal(global), global, e.button(), e.buttons(), e.modifiers());
    QCoreApplication::sendEvent(&m_bar, &passed);
}

void FloatingToolBar::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_shaping)
        return;
    // The window is as tall as its rows: made narrower it takes more rows,
    // made taller (its width unchanged) as many rows as that height holds,
    // and just the width they need.
    const QSize asked = size();
    const bool byHeight = e->oldSize().isValid() && asked.width() == e->oldSize().width();
    const int width = byHeight ? WidthForHeight(asked.height()) : asked.width();
    const QSize shape(width, m_flow->heightForWidth(width));
    if (shape != asked)
        QMetaObject::invokeMethod(
            this,
            [this, shape] {
                m_shaping = true;
                resize(shape);
                m_shaping = false;
            },
            Qt::QueuedConnection);
}

int FloatingToolBar::WidthForHeight(int height) const
{
    // The narrowest width whose rows fit; one row when none does.
    const int widest = m_flow->sizeHint().width();
    for (int width = minimumWidth(); width < widest; ++width)
        if (m_flow->heightForWidth(width) <= height)
            return width;
    return widest;
}

}  // namespace framework
