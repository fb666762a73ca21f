#pragma once
// A picture shown small, aspect kept, with a line under it (its file name and
// size, or what is missing). Clicking it, or Enter or Space while it has the
// focus, opens the picture at full size. It can take a picture file dropped
// on it from a file manager, and then says which one.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

class QDialog;
class QLabel;

namespace lab {

class PictureThumbnail : public QWidget {
    Q_OBJECT

public:
    // `title` names the picture in the full-size view and to assistive
    // technology ("Picture A", "A + B"); `empty` is said while there is none.
    PictureThumbnail(const QString& title, const QString& empty, QWidget* parent = nullptr);

    void SetPicture(const QImage& picture, const QString& caption);
    void Clear(const QString& empty);
    const QImage& Picture() const { return m_picture; }
    QString Caption() const;

    // Drops of a local file are taken (and said with fileDropped) when on.
    void SetTakesDrops(bool takes);

    // The full-size view, opened (or raised when it is open); null when there
    // is no picture.
    QDialog* OpenFullSize();

    static constexpr int kSide = 160;

signals:
    void fileDropped(const QString& path);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kBorder = 2;

    QString m_title;
    QImage m_picture;
    QLabel* m_view = nullptr;
    QLabel* m_caption = nullptr;
    bool m_dragOver = false;  // a file that would be taken is over it
    QPointer<QDialog> m_fullSize;  // cleared when the view is closed, and so deleted
};

}  // namespace lab
