#pragma once
// What the kernels add, as the lab window asks it: the inputs to time, the
// share of saturating sums, the saturation sweep, and the two pictures of the
// "images" input with their sum after a run. The panel fills in a LabOptions
// and says why its choice cannot run; it measures nothing itself.

#include <array>

#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include "lab/session/engine.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace lab {

class PictureThumbnail;

class InputsPanel : public QWidget {
    Q_OBJECT

public:
    explicit InputsPanel(QWidget* parent = nullptr);

    // Sets options.inputs, images, saturationSweep and writeResult from the
    // choice; the result goes to a file in a folder of the panel's own.
    void Apply(LabOptions& options) const;
    // The other way, for a request from the command line: ticks the boxes of
    // options.inputs (pictures given alone are added to the lab's own two, as
    // the lab adds them), takes options.images and the saturation sweep. With
    // no inputs and no pictures the choice stays as it is.
    void SetChoice(const LabOptions& options);
    // Why the choice cannot run; empty when it can.
    QString Problem() const;
    // Shows the sum the last run wrote as the "A + B" picture, or that there
    // is none. The file is taken, so that a later run that writes none is
    // never shown an earlier one's.
    void ShowResult();
    // Where the pictures' file dialog opens: the folder of the last one chosen.
    const QString& Folder() const { return m_folder; }
    void SetFolder(const QString& folder) { m_folder = folder; }

    // Picture A (0) or B (1) from a file, as the file dialog and a drop give
    // it. False, with the reason said in the panel and the choice unchanged,
    // when the file is not a picture that can be read.
    bool ChoosePicture(int which, const QString& path);
    QString PicturePath(int which) const { return m_pictures.at(which).path; }

signals:
    void changed();

private:
    struct Picture {
        QString path;
        QPushButton* choose = nullptr;
        PictureThumbnail* thumbnail = nullptr;
    };

    // The group of inputs to tick, and the pictures A and B with their sum.
    QGroupBox* MakeInputChoice();
    QGroupBox* MakePictures();
    void OpenFileDialog(int which);
    QString ResultPath() const;

    QCheckBox* m_patterns = nullptr;
    QCheckBox* m_random = nullptr;
    QCheckBox* m_zeros = nullptr;
    QCheckBox* m_full = nullptr;
    QCheckBox* m_saturate = nullptr;
    QSpinBox* m_share = nullptr;
    QCheckBox* m_images = nullptr;
    QCheckBox* m_sweep = nullptr;
    std::array<Picture, 2> m_pictures;
    PictureThumbnail* m_result = nullptr;
    QLabel* m_message = nullptr;
    QString m_folder;  // where the last picture was chosen from
    QTemporaryDir m_resultFolder;
};

}  // namespace lab
