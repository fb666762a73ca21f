/*
 * Builds the boxes and picture slots, then converts between their state and a LabOptions in both
 * directions. The widgets themselves hold the ticks and the share, while the path of an accepted
 * picture is kept in its slot. The file dialog, a drop and a command-line request all go through
 * ChoosePicture, which checks a file before storing it. For a run, Apply names a file in the
 * panel's temporary folder, and afterwards ShowResult loads that file and deletes it.
 */
#include "lab/window/inputs_panel.h"

#include <algorithm>
#include <cstdlib>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>

#include "lab/inputs/picture_file.h"
#include "lab/window/picture_thumbnail.h"

namespace lab {

namespace {

// Indexed by the same 0 or 1 as m_pictures.
constexpr const char* kLetters[] = {"A", "B"};

QCheckBox* Check(const QString& text, const QString& tip, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setAccessibleName(text);
    box->setToolTip(tip);
    return box;
}

// "Pictures (*.bmp *.png ...)" from the formats this Qt reads.
QString PictureFilter()
{
    // Qt separates the patterns of one filter by spaces and the filters by ";;", so "bmp" and
    // "png" give "Pictures (*.bmp *.png);;All files (*)".
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Pictures (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
}

QString SizeLine(const QImage& picture, qint64 bytes)
{
    // The size is the file's on disk, not that of the decoded pixels: a 64 by 8 picture in a file
    // of 1536 bytes reads "64 × 8, 1.5 KiB" in an English locale.
    return QStringLiteral("%1 × %2, %3")
        .arg(picture.width())
        .arg(picture.height())
        .arg(QLocale().formattedDataSize(bytes, 1));
}

}  // namespace

InputsPanel::InputsPanel(QWidget* parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Inputs"));
    // Both groups must exist before the connections at the end, which use the widgets these two
    // calls create.
    QGroupBox* inputs = MakeInputChoice();
    QGroupBox* pictures = MakePictures();

    m_message = new QLabel(this);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setAccessibleName(QStringLiteral("Picture message"));
    m_message->setToolTip(QStringLiteral("Why the last picture chosen was not taken"));
    m_message->setStyleSheet(QStringLiteral("color: #b00020"));
    // Hidden until ChoosePicture rejects a file; the next accepted picture hides it again.
    m_message->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(inputs);
    layout->addWidget(pictures);
    layout->addWidget(m_message);
    layout->addStretch();

    // Connected after the default ticks are set, so building the panel does not emit changed.
    // Later ticks made by code, as in SetChoice, do emit it, once for each box that flips.
    for (QCheckBox* box : {m_patterns, m_random, m_zeros, m_full, m_saturate, m_images, m_sweep})
        connect(box, &QCheckBox::toggled, this, &InputsPanel::changed);
    // This fires only when the tick changes, so the starting state, unticked and disabled, is set
    // by hand in MakeInputChoice.
    connect(m_saturate, &QCheckBox::toggled, m_share, &QSpinBox::setEnabled);
    connect(m_share, &QSpinBox::valueChanged, this, &InputsPanel::changed);
}

QGroupBox* InputsPanel::MakeInputChoice()
{
    auto* inputs = new QGroupBox(QStringLiteral("Inputs"), this);
    m_patterns = Check(QStringLiteral("Patterns"), QStringLiteral("The program's two test patterns"), inputs);
    m_random = Check(QStringLiteral("Random"), QStringLiteral("Two planes of random bytes, from a seed that is reported"), inputs);
    m_zeros = Check(QStringLiteral("Zeros"), QStringLiteral("Two planes of zeros: no sum saturates"), inputs);
    m_full = Check(QStringLiteral("Full"), QStringLiteral("Two planes of 255: every sum saturates"), inputs);
    m_saturate = Check(QStringLiteral("Saturate"), QStringLiteral("Random planes on which the given share of sums saturates"), inputs);
    m_share = new QSpinBox(inputs);
    // The range also bounds values set by code: setValue(120) leaves 100.
    m_share->setRange(0, 100);
    m_share->setValue(50);
    m_share->setSuffix(QStringLiteral(" %"));
    m_share->setAccessibleName(QStringLiteral("Share of saturating sums"));
    m_share->setToolTip(QStringLiteral("The share of sums that go past 255 in the Saturate input"));
    m_share->setEnabled(false);
    m_images = Check(QStringLiteral("Images"), QStringLiteral("The two pictures below, as gray planes"), inputs);
    m_sweep = Check(QStringLiteral("Saturation sweep"),
                    QStringLiteral("Time each kernel with 0, 10, ... 100 % of sums saturating"), inputs);
    // What the lab adds when it is not told otherwise.
    m_patterns->setChecked(true);
    m_random->setChecked(true);

    // Two rows, so that the Choose buttons below are in sight with the page
    // at its top, though the page is short.
    auto* grid = new QGridLayout(inputs);
    grid->addWidget(m_patterns, 0, 0);
    grid->addWidget(m_random, 0, 1);
    grid->addWidget(m_zeros, 0, 2);
    grid->addWidget(m_full, 0, 3);
    auto* saturate = new QHBoxLayout;
    saturate->addWidget(m_saturate);
    saturate->addWidget(m_share);
    saturate->addStretch();
    // Spans the two columns under Patterns and Random, which leaves room for the share beside its
    // box and keeps Images and the sweep in columns 2 and 3.
    grid->addLayout(saturate, 1, 0, 1, 2);
    grid->addWidget(m_images, 1, 2);
    grid->addWidget(m_sweep, 1, 3);
    return inputs;
}

QGroupBox* InputsPanel::MakePictures()
{
    // Each Choose button over its picture, at the top of the group: the
    // pictures are tall, and a button under them would be out of sight.
    auto* pictures = new QGroupBox(QStringLiteral("Pictures"), this);
    auto* row = new QGridLayout(pictures);
    for (int which = 0; which < 2; ++which) {
        const QString letter = QString::fromLatin1(kLetters[which]);
        // A reference, so that the widgets made below are stored in the panel's own slot and not
        // in a copy.
        Picture& picture = m_pictures.at(which);
        // The button first: Tab goes from each one to its picture, as they are seen.
        picture.choose = new QPushButton(QStringLiteral("Choose %1…").arg(letter), pictures);
        picture.choose->setAccessibleName(QStringLiteral("Choose picture %1").arg(letter));
        picture.choose->setToolTip(QStringLiteral("Choose picture %1 from a file").arg(letter));
        picture.thumbnail = new PictureThumbnail(QStringLiteral("Picture ") + letter,
                                                 QStringLiteral("Drop a picture here"), pictures);
        picture.thumbnail->SetTakesDrops(true);
        picture.thumbnail->setToolTip(QStringLiteral("Picture %1 of the Images input: drop a picture file here; "
                                                     "click or press Enter to see it at full size")
                                          .arg(letter));
        row->addWidget(picture.choose, 0, which);
        row->addWidget(picture.thumbnail, 1, which);
        // `which` is captured by value, because the loop has ended by the time a button is clicked
        // or a file dropped.
        connect(picture.choose, &QPushButton::clicked, this, [this, which] { OpenFileDialog(which); });
        connect(picture.thumbnail, &PictureThumbnail::fileDropped, this,
                [this, which](const QString& path) { ChoosePicture(which, path); });
    }
    m_result = new PictureThumbnail(QStringLiteral("A + B"), QStringLiteral("No result"), pictures);
    m_result->setToolTip(QStringLiteral("The saturating sum of the two pictures, as the last run wrote it; "
                                        "click or press Enter to see it at full size"));
    // Row 1, level with the two pictures; the cell above stays empty, as the sum is not chosen by
    // hand.
    row->addWidget(m_result, 1, 2);
    // The empty fourth column takes the spare width, so the pictures stay together at the left.
    row->setColumnStretch(3, 1);
    return pictures;
}

void InputsPanel::Apply(LabOptions& options) const
{
    // The lists are emptied first, so applying the panel twice to the same options does not add an
    // input or picture twice.
    options.inputs.clear();
    // The share travels inside the input's name: at 50 % it is "saturate=50", the form SetChoice
    // parses back.
    const std::pair<const QCheckBox*, std::string> named[] = {
        {m_patterns, "patterns"}, {m_random, "random"}, {m_zeros, "zeros"}, {m_full, "full"},
        {m_saturate, "saturate=" + std::to_string(m_share->value())}, {m_images, "images"}};
    for (const auto& [box, name] : named)
        if (box->isChecked())
            options.inputs.push_back(name);

    options.images.clear();
    options.writeResult.clear();
    if (m_images->isChecked()) {
        // Paths are passed on only as a pair, A before B. With one picture missing the list stays
        // empty, the state for which Problem gives a reason.
        if (!m_pictures[0].path.isEmpty() && !m_pictures[1].path.isEmpty())
            for (const Picture& picture : m_pictures)
                options.images.push_back(picture.path.toStdString());
        options.writeResult = ResultPath().toStdString();
    }
    options.saturationSweep = m_sweep->isChecked();
}

void InputsPanel::SetChoice(const LabOptions& options)
{
    // A copy, since the pictures may add names to the list while the options stay untouched.
    std::vector<std::string> inputs = options.inputs;
    // Pictures without the "images" name imply it. Two pictures and no inputs give patterns,
    // random and images; two pictures with "zeros" give zeros and images.
    if (!options.images.empty() && std::find(inputs.begin(), inputs.end(), "images") == inputs.end()) {
        if (inputs.empty())
            inputs = {"patterns", "random"};
        inputs.push_back("images");
    }
    if (!inputs.empty()) {
        const auto has = [&](const char* name) { return std::find(inputs.begin(), inputs.end(), name) != inputs.end(); };
        m_patterns->setChecked(has("patterns"));
        m_random->setChecked(has("random"));
        m_zeros->setChecked(has("zeros"));
        m_full->setChecked(has("full"));
        m_images->setChecked(has("images"));
        // Unticked first, then ticked again if a "saturate=" entry is found. With several such
        // entries the last one sets the share.
        m_saturate->setChecked(false);
        for (const std::string& input : inputs)
            if (input.starts_with("saturate=")) {
                m_saturate->setChecked(true);
                // The 9 skips the length of "saturate=", so "saturate=30" yields 30. Text that
                // does not start with a number yields 0.
                m_share->setValue(std::atoi(input.c_str() + 9));
            }
    }
    // Takes at most two pictures and ignores further ones. Each is loaded here, so an unreadable
    // file is reported in the panel as it would be after a drop.
    for (int which = 0; which < 2 && which < static_cast<int>(options.images.size()); ++which)
        ChoosePicture(which, QString::fromStdString(options.images[static_cast<std::size_t>(which)]));
    // Outside the test for empty inputs, so the sweep box follows the options even when the input
    // boxes are left alone.
    m_sweep->setChecked(options.saturationSweep);
}

QString InputsPanel::Problem() const
{
    // The sweep box is not counted: ticked alone, it still leaves the choice without an input.
    if (!m_patterns->isChecked() && !m_random->isChecked() && !m_zeros->isChecked() && !m_full->isChecked() &&
        !m_saturate->isChecked() && !m_images->isChecked())
        return QStringLiteral("choose at least one input");
    // Missing pictures matter only while Images is ticked. The reasons are lower-case fragments
    // without a full stop, to be set into a caller's sentence.
    if (m_images->isChecked() && (m_pictures[0].path.isEmpty() || m_pictures[1].path.isEmpty()))
        return QStringLiteral("choose two pictures for the images input");
    return {};
}

void InputsPanel::ShowResult()
{
    const QString path = ResultPath();
    QString why;
    // A folder that could not be made, a file that was not written and one that cannot be read all
    // end as a null image and show "No result"; the reason in `why` is not displayed.
    const QImage sum = path.isEmpty() || !QFileInfo::exists(path) ? QImage() : ReadPictureFile(path, why);
    if (sum.isNull())
        m_result->Clear(QStringLiteral("No result"));
    else
        m_result->SetPicture(sum, QStringLiteral("A + B\n") + SizeLine(sum, QFileInfo(path).size()));
    // Removed only after the picture has been read and its size on disk taken for the caption
    // above.
    if (!path.isEmpty())
        QFile::remove(path);
}

bool InputsPanel::ChoosePicture(int which, const QString& path)
{
    // Checked before `which` indexes the letters and the slots.
    if (which < 0 || which > 1)
        return false;
    QString why;
    // Read before anything is stored, so a rejected file leaves the earlier picture, its path and
    // the folder as they were.
    const QImage picture = ReadPictureFile(path, why);
    if (picture.isNull()) {
        // One arg call with all three texts fills the places in a single pass, so a "%2" within a
        // file name is not itself replaced.
        m_message->setText(QStringLiteral("Cannot use \"%1\" as picture %2: %3.")
                               .arg(QDir::toNativeSeparators(path), QString::fromLatin1(kLetters[which]), why));
        m_message->show();
        return false;
    }
    m_message->clear();
    m_message->hide();

    const QFileInfo info(path);
    Picture& chosen = m_pictures.at(which);
    // Absolute, so the path still holds if the working directory changes before the run.
    chosen.path = info.absoluteFilePath();
    chosen.thumbnail->SetPicture(picture, info.fileName() + QLatin1Char('\n') + SizeLine(picture, info.size()));
    m_folder = info.absolutePath();
    // A sum of other pictures would be taken for this one's.
    m_result->Clear(QStringLiteral("No result"));
    // Emitted last, so that a slot calling Apply or PicturePath already sees the new picture.
    emit changed();
    return true;
}

void InputsPanel::OpenFileDialog(int which)
{
    auto* dialog = new QFileDialog(this, QStringLiteral("Choose picture %1").arg(QString::fromLatin1(kLetters[which])),
                                   m_folder, PictureFilter());
    // open() returns at once, so the dialog has to outlive this function; it is on the heap and
    // deletes itself on closing. Cancelling emits no fileSelected and so changes nothing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    connect(dialog, &QFileDialog::fileSelected, this, [this, which](const QString& path) { ChoosePicture(which, path); });
    dialog->open();
}

QString InputsPanel::ResultPath() const
{
    // The name is the same for each run, so Apply and ShowResult agree on it without storing it.
    // It is empty when the temporary folder could not be created; the folder is deleted along with
    // the panel.
    return m_resultFolder.isValid() ? m_resultFolder.filePath(QStringLiteral("a-plus-b.png")) : QString();
}

}  // namespace lab
