/*
 * Shows a picture scaled into a fixed square with a caption, and opens it unscaled in a dialog on
 * a click or a key. The stored image decides the state: while it is null, the square holds the
 * "empty" text and no dialog opens. Changing or clearing the picture closes an open dialog, as
 * that still shows the old one. Drag events pass through one test for a local file, and a drop is
 * only announced by signal; loading the file and calling SetPicture is left to the receiver.
 */
#include "lab/window/picture_thumbnail.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace lab {

namespace {

// The first local file among the dragged URLs; empty when there is none.
QString DroppedFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    // Only the first local file counts: several files dropped together yield one path, and web
    // addresses before it are passed over.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return {};
}

}  // namespace

PictureThumbnail::PictureThumbnail(const QString& title, const QString& empty, QWidget* parent)
    : QWidget(parent), m_title(title), m_view(new QLabel(this)), m_caption(new QLabel(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);

    m_view->setAlignment(Qt::AlignCenter);
    m_view->setFixedSize(kSide, kSide);
    m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_caption->setWordWrap(true);
    m_caption->setFixedWidth(kSide);
    // Two lines always, so that the three thumbnails stay level.
    m_caption->setMinimumHeight(2 * m_caption->fontMetrics().lineSpacing());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kBorder + 2, kBorder + 2, kBorder + 2, kBorder + 2);
    layout->setSpacing(2);
    layout->addWidget(m_view, 0, Qt::AlignHCenter);
    layout->addWidget(m_caption, 0, Qt::AlignHCenter);
    Clear(empty);
}

void PictureThumbnail::SetPicture(const QImage& picture, const QString& caption)
{
    m_picture = picture;
    // Fits the longer side to the box: 320 x 200 becomes 160 x 100, smoothed, while 40 x 20
    // becomes 160 x 80 with hard pixel edges.
    const QSize fitted = picture.size().scaled(kSide, kSide, Qt::KeepAspectRatio);
    // A picture smaller than the box is blown up with its pixels kept sharp.
    const auto mode = fitted.width() > picture.width() ? Qt::FastTransformation : Qt::SmoothTransformation;
    m_view->setPixmap(QPixmap::fromImage(picture.scaled(fitted, Qt::IgnoreAspectRatio, mode)));
    m_caption->setText(caption);
    setAccessibleDescription(caption);
    // Deletion on close is deferred to the event loop, so the pointer is reset by hand; otherwise
    // an OpenFullSize before then would reuse the dying dialog.
    if (m_fullSize) {
        m_fullSize->close();
        m_fullSize = nullptr;
    }
}

void PictureThumbnail::Clear(const QString& empty)
{
    m_picture = QImage();
    m_view->clear();
    m_view->setText(empty);
    m_caption->clear();
    setAccessibleDescription(empty);
    if (m_fullSize) {
        m_fullSize->close();
        m_fullSize = nullptr;
    }
}

QString PictureThumbnail::Caption() const
{
    // Without a picture the message sits in the square and the caption is blank, so the text is
    // taken from whichever label holds it.
    return m_picture.isNull() ? m_view->text() : m_caption->text();
}

void PictureThumbnail::SetTakesDrops(bool takes)
{
    setAcceptDrops(takes);
}

QDialog* PictureThumbnail::OpenFullSize()
{
    if (m_picture.isNull())
        return nullptr;
    if (!m_fullSize) {
        auto* dialog = new QDialog(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The caption's first line only. If it equals the title, the window title is not doubled.
        const QString name = m_caption->text().section(QLatin1Char('\n'), 0, 0);
        dialog->setWindowTitle(name == m_title ? m_title : m_title + QStringLiteral(" — ") + name);
        dialog->setAccessibleName(m_title + QStringLiteral(" at full size"));
        auto* picture = new QLabel;
        picture->setPixmap(QPixmap::fromImage(m_picture));
        picture->setAccessibleName(m_title);
        auto* area = new QScrollArea;
        area->setWidget(picture);
        area->setAlignment(Qt::AlignCenter);
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area);
        // As large as the picture, within what the screen leaves.
        const QSize room = screen() ? screen()->availableSize() * 0.8 : QSize(800, 600);
        // The margins add 8 to each dimension: 1000 x 500 asks for 1008 x 508. On a screen with
        // 1920 x 1080 available the cap is 1536 x 864. The minimum is applied last, so it wins
        // over the cap.
        dialog->resize(m_picture.size().grownBy(QMargins(4, 4, 4, 4)).boundedTo(room).expandedTo(QSize(200, 150)));
        m_fullSize = dialog;
    }
    m_fullSize->show();
    m_fullSize->raise();
    m_fullSize->activateWindow();
    return m_fullSize;
}

void PictureThumbnail::mouseReleaseEvent(QMouseEvent* event)
{
    // Acts on release, and only inside the widget, so a press can be taken back by dragging off
    // before letting go.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        OpenFullSize();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PictureThumbnail::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        OpenFullSize();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void PictureThumbnail::dragEnterEvent(QDragEnterEvent* event)
{
    // Leaving the event unaccepted refuses the drag, and the border then stays unlit.
    if (DroppedFile(event->mimeData()).isEmpty())
        return;
    event->acceptProposedAction();
    m_dragOver = true;
    update();
}

void PictureThumbnail::dragMoveEvent(QDragMoveEvent* event)
{
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PictureThumbnail::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dragOver = false;
    update();
    QWidget::dragLeaveEvent(event);
}

void PictureThumbnail::dropEvent(QDropEvent* event)
{
    // A drop ends the drag without a leave event, so the highlight is put out here too, before the
    // path is looked at.
    m_dragOver = false;
    update();
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    emit fileDropped(path);
}

void PictureThumbnail::focusInEvent(QFocusEvent* event)
{
    update();
    QWidget::focusInEvent(event);
}

void PictureThumbnail::focusOutEvent(QFocusEvent* event)
{
    update();
    QWidget::focusOutEvent(event);
}

void PictureThumbnail::paintEvent(QPaintEvent*)
{
    // A border in the highlight colour while focused or while a file is
    // dragged over it; drawn here so that the captions keep their colours.
    QPainter painter(this);
    const QColor colour = palette().color(hasFocus() || m_dragOver ? QPalette::Highlight : QPalette::Mid);
    painter.setPen(QPen(colour, kBorder));
    painter.setBrush(Qt::NoBrush);
    // The pen is centred on the rectangle's edge, so the rectangle is inset by half the border: 1
    // pixel for a width of 2. Without it the outer half would be clipped away.
    painter.drawRect(QRectF(rect()).adjusted(kBorder / 2.0, kBorder / 2.0, -kBorder / 2.0, -kBorder / 2.0));
}

}  // namespace lab
