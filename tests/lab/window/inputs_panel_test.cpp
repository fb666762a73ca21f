// The lab window's Inputs panel as a user drives it: check boxes, pictures
// chosen from the file dialog or dropped on it, pictures that cannot be read,
// and the options a run gets from it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QtEndian>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "lab/session/engine.h"
#include "lab/window/inputs_panel.h"
#include "lab/window/picture_thumbnail.h"

using lab::InputsPanel;
using lab::LabOptions;
using lab::PictureThumbnail;

namespace {

// Searches all descendants of root, not root itself, and returns the first of type T with that
// accessible name. A missing control is recorded as a failure but does not stop the test, and the
// caller then gets null. Code that uses the result without a check therefore counts on the name
// being there.
template <class T>
T* Named(const QWidget& root, const QString& name)
{
    for (T* widget : root.findChildren<T*>())
        if (widget->accessibleName() == name)
            return widget;
    ADD_FAILURE() << "no control named " << name.toStdString();
    return nullptr;
}

// QTRY_VERIFY would end the test quietly, unseen by GoogleTest.
bool Eventually(const std::function<bool()>& done)
{
    // qWaitFor processes events between its polls, so dialogs can appear and deferred deletions
    // can happen while it waits. It gives up after five seconds and returns false, which callers
    // turn into a failure with ASSERT_TRUE.
    return QTest::qWaitFor(done, 5000);
}

// The bounding box of the pixels of `colour` in a grab of the widget.
QRect Where(QWidget* widget, QColor colour)
{
    // Format_RGB32 makes pixel() return opaque values that compare directly with colour.rgb(). The
    // match is exact, so blended edge pixels do not count towards the box. Coordinates are those
    // of the grabbed image, which equal widget coordinates at a device pixel ratio of 1.
    const QImage shot = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Starts null, and a null rectangle united with a pixel's 1 x 1 rectangle is just that pixel.
    // If nothing matches it stays empty, which is what the isEmpty() checks rely on.
    QRect box;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixel(x, y) == colour.rgb())
                box |= QRect(x, y, 1, 1);
    return box;
}

// The CRC of a PNG chunk (its type and data), so that a made-up header is
// taken as a well-formed one.
quint32 Crc32(const char* data, int size)
{
    // This is the reflected form of the CRC: bits go through lowest first, the register starts
    // with all ones, and the result is complemented on return. All three must stay as they are for
    // a PNG reader to accept the value.
    quint32 crc = 0xffffffffu;
    for (int i = 0; i < size; ++i) {
        // char may be signed. Without the cast a byte of 0x80 or more would be sign-extended and
        // would flip the upper 24 bits of the register as well.
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
    }
    return ~crc;
}

// Each test gets a temporary folder of its own holding two readable pictures, and a new panel with
// neither picture chosen. The panel is not shown here: tests that look at visibility or keyboard
// focus must show it and wait for the window first.
class InputsPanelTest : public ::testing::Test {
protected:
    InputsPanelTest()
    {
        a = Picture("a.png", QSize(64, 48), kColourA);
        b = Picture("b.png", QSize(30, 60), kColourB);
    }

    // The file format follows the suffix of the name, so the same helper writes PNG and JPEG.
    // Failure is checked with EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    QString Picture(const QString& name, QSize size, QColor colour) const
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        const QString path = folder.filePath(name);
        EXPECT_TRUE(picture.save(path));
        return path;
    }

    // Leaving the function destroys the QFile, which flushes and closes it, so the bytes are on
    // disk before the caller passes the path on. Empty bytes still create a file, of length zero.
    QString File(const QString& name, const QByteArray& bytes) const
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QByteArray Bytes(const QString& path) const
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    PictureThumbnail* Thumbnail(const QString& name) { return Named<PictureThumbnail>(panel, name); }
    QCheckBox* Box(const char* name) { return Named<QCheckBox>(panel, QString::fromUtf8(name)); }

    // The two colours differ clearly, so Where can tell which picture a thumbnail shows. Each is
    // the other with red and blue swapped, so a picture drawn with its channels exchanged would
    // not pass for itself.
    static inline const QColor kColourA{200, 40, 40};
    static inline const QColor kColourB{40, 40, 200};
    // Declared before the panel, so it is destroyed after it: the pictures are still on disk while
    // the panel goes away.
    QTemporaryDir folder;
    QString a, b;
    InputsPanel panel;
};

// --- Apply --------------------------------------------------------------

struct ApplyCase {
    // Becomes the last part of the test's name, so it has to be unique within the table and made
    // of letters, digits and underscores.
    const char* name;
    std::vector<const char*> checked;  // the boxes ticked, all others clear
    // Set in every case, even when Saturate is clear. It should reach the options only as part of
    // "saturate=N".
    int share;                         // the saturation share spin box
    bool pictures;                     // A and B chosen
    // Expected inputs, compared in order as well as in content.
    std::vector<std::string> inputs;
    // What Apply should give: the two picture paths, a path for the result, and the sweep flag.
    // The first two are separate because ticking Images without pictures yields a result path but
    // no picture paths.
    bool images, writeResult, sweep;
};

class ApplyTest : public InputsPanelTest, public ::testing::WithParamInterface<ApplyCase> {};

TEST_P(ApplyTest, FillsTheOptionsFromTheChoice)
{
    const ApplyCase& c = GetParam();
    if (c.pictures) {
        ASSERT_TRUE(panel.ChoosePicture(0, a));
        ASSERT_TRUE(panel.ChoosePicture(1, b));
    }
    // Clearing every box first makes a case independent of which boxes a new panel has ticked.
    for (const char* name : {"Patterns", "Random", "Zeros", "Full", "Saturate", "Images", "Saturation sweep"})
        Box(name)->setChecked(false);
    for (const char* name : c.checked)
        Box(name)->setChecked(true);
    Named<QSpinBox>(panel, "Share of saturating sums")->setValue(c.share);

    // What a previous run left in the options is replaced, not added to.
    LabOptions options;
    options.inputs = {"zeros", "stale"};
    options.images = {"/old/a.png", "/old/b.png"};
    options.writeResult = "/old/sum.png";
    // Starts as the opposite of the expected value, so the check at the end passes only if Apply
    // writes the flag, whether it is to be true or false.
    options.saturationSweep = !c.sweep;
    panel.Apply(options);

    EXPECT_EQ(options.inputs, c.inputs);
    if (c.images)
        EXPECT_EQ(options.images,
                  (std::vector<std::string>{QFileInfo(a).absoluteFilePath().toStdString(),
                                            QFileInfo(b).absoluteFilePath().toStdString()}));
    else
        EXPECT_TRUE(options.images.empty());
    if (c.writeResult) {
        // The panel picks this path itself, so the test checks what the path must satisfy instead
        // of its exact value: a png suffix, a folder that already exists, and a folder other than
        // the one holding picture A.
        const QFileInfo result(QString::fromStdString(options.writeResult));
        EXPECT_EQ(result.suffix(), "png");
        EXPECT_TRUE(result.dir().exists()) << options.writeResult;
        EXPECT_NE(result.absolutePath(), QFileInfo(a).absolutePath()) << "the result goes among the user's pictures";
    } else {
        EXPECT_EQ(options.writeResult, "");
    }
    EXPECT_EQ(options.saturationSweep, c.sweep);
}

// The saturate cases cover both ends of the share, 0 and 100, and 0 must still give "saturate=0"
// instead of dropping the input. A share of 30 with Saturate clear must leave no trace. Chosen
// pictures are left out of the options while Images is clear, and the sweep alone gives an empty
// list of inputs.
INSTANTIATE_TEST_SUITE_P(
    Choices, ApplyTest,
    ::testing::Values(
        ApplyCase{"defaults", {"Patterns", "Random"}, 50, false, {"patterns", "random"}, false, false, false},
        ApplyCase{"everything",
                  {"Patterns", "Random", "Zeros", "Full", "Saturate", "Images", "Saturation sweep"},
                  50,
                  true,
                  {"patterns", "random", "zeros", "full", "saturate=50", "images"},
                  true,
                  true,
                  true},
        ApplyCase{"none_saturate", {"Saturate"}, 0, false, {"saturate=0"}, false, false, false},
        ApplyCase{"all_saturate", {"Zeros", "Full", "Saturate"}, 100, false, {"zeros", "full", "saturate=100"}, false,
                  false, false},
        ApplyCase{"share_without_saturate", {"Random"}, 30, false, {"random"}, false, false, false},
        ApplyCase{"images_without_pictures", {"Images"}, 50, false, {"images"}, false, true, false},
        ApplyCase{"pictures_without_images", {"Full"}, 50, true, {"full"}, false, false, false},
        ApplyCase{"sweep_alone", {"Saturation sweep"}, 50, false, {}, false, false, true}),
    [](const ::testing::TestParamInfo<ApplyCase>& info) { return std::string(info.param.name); });

// --- Problem ------------------------------------------------------------

struct ProblemCase {
    const char* name;
    std::vector<const char*> checked;
    // Each number serves both as the slot passed to ChoosePicture and as the selector of the file,
    // so 0 puts a.png into A and 1 puts b.png into B.
    std::vector<int> pictures;  // which of A (0) and B (1) are chosen
    // The whole message, not a part of it; an empty string means that the choice can run.
    const char* problem;
};

class ProblemTest : public InputsPanelTest, public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(ProblemTest, SaysWhyTheChoiceCannotRun)
{
    const ProblemCase& c = GetParam();
    for (int which : c.pictures)
        ASSERT_TRUE(panel.ChoosePicture(which, which == 0 ? a : b));
    for (const char* name : {"Patterns", "Random", "Zeros", "Full", "Saturate", "Images", "Saturation sweep"})
        Box(name)->setChecked(false);
    for (const char* name : c.checked)
        Box(name)->setChecked(true);
    EXPECT_EQ(panel.Problem().toStdString(), c.problem);
}

// The sweep does not count as an input, so ticking it alone gives the same message as ticking
// nothing. Pictures matter only while Images is ticked: then either one missing is a problem,
// whereas Zeros with just picture A chosen is fine.
INSTANTIATE_TEST_SUITE_P(
    Choices, ProblemTest,
    ::testing::Values(ProblemCase{"defaults", {"Patterns", "Random"}, {}, ""},
                      ProblemCase{"nothing", {}, {}, "choose at least one input"},
                      ProblemCase{"only_the_sweep", {"Saturation sweep"}, {0, 1}, "choose at least one input"},
                      ProblemCase{"only_full", {"Full"}, {}, ""},
                      ProblemCase{"only_saturate", {"Saturate"}, {}, ""},
                      ProblemCase{"images_without_pictures", {"Images"}, {}, "choose two pictures for the images input"},
                      ProblemCase{"images_without_b", {"Images", "Random"}, {0}, "choose two pictures for the images input"},
                      ProblemCase{"images_without_a", {"Images"}, {1}, "choose two pictures for the images input"},
                      ProblemCase{"images_with_both", {"Images"}, {0, 1}, ""},
                      ProblemCase{"pictures_unused", {"Zeros"}, {0}, ""}),
    [](const ::testing::TestParamInfo<ProblemCase>& info) { return std::string(info.param.name); });

TEST_F(InputsPanelTest, SaysWhenTheChoiceChanges)
{
    // The counts below are read without running the event loop in between, so the signal has to be
    // sent during the click, the new value or the choice itself, exactly once for each.
    QSignalSpy changed(&panel, &InputsPanel::changed);
    Box("Zeros")->click();
    EXPECT_EQ(changed.count(), 1);
    Box("Saturate")->click();
    ASSERT_TRUE(Named<QSpinBox>(panel, "Share of saturating sums")->isEnabled());
    Named<QSpinBox>(panel, "Share of saturating sums")->setValue(70);
    // One each for Zeros, Saturate and the new share. Enabling the spin box along with Saturate
    // must not add a signal of its own.
    EXPECT_EQ(changed.count(), 3);
    ASSERT_TRUE(panel.ChoosePicture(1, b));
    EXPECT_EQ(changed.count(), 4);
    Box("Saturation sweep")->click();
    EXPECT_EQ(changed.count(), 5);
}

// --- Choosing pictures ----------------------------------------------------

TEST_F(InputsPanelTest, AChosenPictureShowsAsAThumbnailWithItsNameAndSize)
{
    ASSERT_TRUE(panel.ChoosePicture(0, a));
    ASSERT_TRUE(panel.ChoosePicture(1, b));
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    EXPECT_EQ(panel.PicturePath(0), QFileInfo(a).absoluteFilePath());
    EXPECT_EQ(panel.PicturePath(1), QFileInfo(b).absoluteFilePath());
    EXPECT_TRUE(Thumbnail("Picture A")->Caption().contains("a.png")) << Thumbnail("Picture A")->Caption().toStdString();
    EXPECT_TRUE(Thumbnail("Picture A")->Caption().contains("64 × 48"));
    EXPECT_TRUE(Thumbnail("Picture B")->Caption().contains("b.png"));
    EXPECT_TRUE(Thumbnail("Picture B")->Caption().contains("30 × 60"));
    // Scaled to the box with the aspect kept: 64 x 48 is 160 x 120, 30 x 60 is 80 x 160.
    EXPECT_EQ(Where(Thumbnail("Picture A"), kColourA).size(), QSize(160, 120));
    // The longer side sets the scale: for B that is the height, 160 / 60, which makes the width 30
    // x 160 / 60 = 80.
    EXPECT_EQ(Where(Thumbnail("Picture B"), kColourB).size(), QSize(80, 160));
    EXPECT_TRUE(Where(Thumbnail("Picture A"), kColourB).isEmpty()) << "B shown as A";
}

TEST_F(InputsPanelTest, APictureFileDroppedOnAThumbnailIsChosen)
{
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    PictureThumbnail* target = Thumbnail("Picture B");
    QSignalSpy changed(&panel, &InputsPanel::changed);

    QMimeData web;
    web.setUrls({QUrl("https://example.org/b.png")});
    // The event keeps a pointer to the mime data without owning it, so the QMimeData must outlive
    // the event. sendEvent delivers it at once, so whether it was accepted can be read on the next
    // line.
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &refused);
    EXPECT_FALSE(refused.isAccepted()) << "a file that is not on this machine cannot be read";
    EXPECT_TRUE(Where(target, target->palette().color(QPalette::Highlight)).isEmpty());

    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(b)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    const QColor highlight = target->palette().color(QPalette::Highlight);
    EXPECT_FALSE(Where(target, highlight).isEmpty()) << "the target does not show that it would take the file";
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(Where(target, highlight).isEmpty());

    EXPECT_EQ(panel.PicturePath(1), QFileInfo(b).absoluteFilePath());
    EXPECT_EQ(panel.PicturePath(0), "");
    // One signal for the whole sequence: neither the refused drag nor the accepted one entering
    // the thumbnail changes the choice, only the drop does.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Where(target, kColourB).size(), QSize(80, 160));
    EXPECT_TRUE(Thumbnail("Picture B")->Caption().contains("b.png"));
}

TEST_F(InputsPanelTest, TheChooseButtonOpensAFileDialogForPictures)
{
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    Named<QAbstractButton>(panel, "Choose picture A")->click();
    QFileDialog* dialog = nullptr;
    // click() has to return while the dialog is still open, so the panel must not run it in a
    // blocking loop. The dialog is looked up as a child of the panel, and the pointer is assigned
    // inside the polled condition.
    ASSERT_TRUE(Eventually([&] { return (dialog = panel.findChild<QFileDialog*>()) && dialog->isVisible(); }));
    const QString filters = dialog->nameFilters().join(";;");
    for (const char* pattern : {"*.png", "*.bmp", "*.jpg", "*.pgm"})
        EXPECT_TRUE(filters.contains(pattern)) << filters.toStdString();
    dialog->setDirectory(folder.path());
    dialog->selectFile(a);
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs through the cast.
    static_cast<QDialog*>(dialog)->accept();  // as its Open button does
    EXPECT_EQ(panel.PicturePath(0), QFileInfo(a).absoluteFilePath());
    EXPECT_EQ(Where(Thumbnail("Picture A"), kColourA).size(), QSize(160, 120));
}

struct BadPicture {
    const char* name;
    // Also selects what Make writes; a name that Make has no branch for gives the path of a file
    // that does not exist.
    const char* file;
    const char* reason;  // a part of the message
};

class BadPictureTest : public InputsPanelTest, public ::testing::WithParamInterface<BadPicture> {
protected:
    // The cut and oversized PNGs are built from the readable b.png, so each has just the one
    // defect its case is about.
    QString Make(const BadPicture& bad)
    {
        const QByteArray png = Bytes(b);
        const QString name = QString::fromUtf8(bad.file);
        if (name == "words.png")
            return File(name, "These are words, not a picture.\n");
        // Two thirds of the file still hold the signature and the whole header, 33 bytes together,
        // so the picture starts out well formed and breaks off later.
        if (name == "cut.png")
            return File(name, png.left(png.size() * 2 / 3));
        if (name == "cut.jpg") {  // Qt's reader would take it, with a warning, filled out in gray
            const QString whole = Picture("whole.jpg", QSize(64, 48), kColourA);
            const QByteArray jpeg = Bytes(whole);
            return File(name, jpeg.left(jpeg.size() * 2 / 3));
        }
        if (name == "empty.png")
            return File(name, {});
        if (name == "huge.png") {
            // The header (IHDR, right after the 8-byte signature) claims
            // 100000 x 100000 pixels: 40 GB, far past what the reader may take.
            QByteArray huge = png;
            // After the 8-byte signature come the chunk's length at 8, its type at 12, the width
            // at 16 and the height at 20, all numbers big-endian. Five more header bytes follow,
            // and the CRC sits at 29.
            qToBigEndian<quint32>(100000, huge.data() + 16);
            qToBigEndian<quint32>(100000, huge.data() + 20);
            // Must come after both sizes are written, since the CRC covers them: 17 bytes from
            // offset 12, that is 4 of type and 13 of data, ending just before the CRC itself.
            qToBigEndian<quint32>(Crc32(huge.constData() + 12, 17), huge.data() + 29);
            return File(name, huge);
        }
        return folder.filePath(name);  // missing.png: no such file
    }
};

TEST_P(BadPictureTest, IsRefusedWithItsNameAndReasonAndTheChoiceKept)
{
    ASSERT_TRUE(panel.ChoosePicture(0, a));
    ASSERT_TRUE(panel.ChoosePicture(1, b));
    // Without this Apply would leave the images out, and comparing them before and after would
    // prove nothing.
    Box("Images")->setChecked(true);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    LabOptions before;
    panel.Apply(before);
    const QString captionBefore = Thumbnail("Picture A")->Caption();
    // Created after the setup, so the signals of the two good choices are not counted and the
    // expected count is zero.
    QSignalSpy changed(&panel, &InputsPanel::changed);

    const QString path = Make(GetParam());
    EXPECT_FALSE(panel.ChoosePicture(0, path));

    QLabel* message = Named<QLabel>(panel, "Picture message");
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(message->text().contains(QDir::toNativeSeparators(path))) << message->text().toStdString();
    EXPECT_TRUE(message->text().contains(GetParam().reason)) << message->text().toStdString();
    EXPECT_EQ(panel.PicturePath(0), QFileInfo(a).absoluteFilePath());
    EXPECT_EQ(Thumbnail("Picture A")->Caption(), captionBefore);
    EXPECT_EQ(Where(Thumbnail("Picture A"), kColourA).size(), QSize(160, 120));
    EXPECT_EQ(changed.count(), 0);
    LabOptions after;
    panel.Apply(after);
    EXPECT_EQ(after.images, before.images);
    EXPECT_EQ(after.inputs, before.inputs);

    // The next picture that can be read is taken, and the message goes.
    EXPECT_TRUE(panel.ChoosePicture(0, b));
    EXPECT_FALSE(message->isVisible());
}

// Each reason is looked for as a part of the message, case and spelling included, so a change to
// the panel's wording has to be made here too.
INSTANTIATE_TEST_SUITE_P(
    Files, BadPictureTest,
    ::testing::Values(BadPicture{"text", "words.png", "not a picture"},
                      BadPicture{"truncated", "cut.png", "it is cut short"},
                      BadPicture{"truncated_jpeg", "cut.jpg", "it is cut short"},
                      BadPicture{"empty", "empty.png", "the file is empty"},
                      BadPicture{"too_large", "huge.png", "100000 x 100000 pixels"},
                      BadPicture{"missing", "missing.png", "No such file or directory"}),
    [](const ::testing::TestParamInfo<BadPicture>& info) { return std::string(info.param.name); });

// --- The full-size view and the result ------------------------------------

TEST_F(InputsPanelTest, AThumbnailOpensItsPictureAtFullSize)
{
    ASSERT_TRUE(panel.ChoosePicture(0, a));
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    const struct {
        const char* how;
        std::function<void(QWidget*)> open;
    } ways[] = {
        {"Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }},
        {"Space", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Space); }},
        {"click", [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        PictureThumbnail* thumbnail = Thumbnail("Picture A");
        thumbnail->setFocus();
        way.open(thumbnail);
        QDialog* view = nullptr;
        ASSERT_TRUE(Eventually([&] { return (view = thumbnail->findChild<QDialog*>()) && view->isVisible(); }));
        // The scroll area may hold the label directly or inside a container widget. The container
        // is tried first, then the scrolled widget itself.
        QLabel* shown = view->findChild<QScrollArea*>()->widget()->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        if (!shown)
            shown = qobject_cast<QLabel*>(view->findChild<QScrollArea*>()->widget());
        ASSERT_TRUE(shown);
        // The picture's own size, not the 160 x 120 it is scaled to in the thumbnail.
        EXPECT_EQ(shown->pixmap().size(), QSize(64, 48));
        EXPECT_EQ(shown->pixmap().toImage().pixel(10, 10), kColourA.rgb());
        view->close();
        // Closing must also delete the dialog. Waiting for that keeps the next round from finding
        // this one's view and taking it for its own.
        ASSERT_TRUE(Eventually([&] { return !thumbnail->findChild<QDialog*>(); }));
    }

    // The view of a picture no longer chosen does not stay open beside the new one.
    QDialog* stale = Thumbnail("Picture A")->OpenFullSize();
    // Used just for this check: choosing another picture destroys the dialog, so the pointer must
    // not be followed afterwards.
    ASSERT_TRUE(stale);
    ASSERT_TRUE(panel.ChoosePicture(0, b));
    ASSERT_TRUE(Eventually([&] { return !Thumbnail("Picture A")->findChild<QDialog*>(); }));

    // With no picture there is nothing to open.
    QTest::keyClick(Thumbnail("Picture B"), Qt::Key_Return);
    EXPECT_EQ(Thumbnail("Picture B")->findChild<QDialog*>(), nullptr);
}

TEST_F(InputsPanelTest, TheWrittenResultShowsAsAPlusB)
{
    ASSERT_TRUE(panel.ChoosePicture(0, a));
    ASSERT_TRUE(panel.ChoosePicture(1, b));
    Box("Images")->setChecked(true);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    LabOptions options;
    panel.Apply(options);
    // The test plays the part of the run here: it writes a picture to the path that Apply handed
    // out, where ShowResult then looks for it.
    const QString written = QString::fromStdString(options.writeResult);
    // The two pictures' colours added channel by channel: 200 + 40, 40 + 40 and 40 + 200. It
    // equals neither of them, so finding it means the result is shown and not an input.
    const QColor sum(240, 80, 240);
    QImage result(64, 64, QImage::Format_RGB32);
    result.fill(sum);
    ASSERT_TRUE(result.save(written));

    panel.ShowResult();
    PictureThumbnail* shown = Thumbnail("A + B");
    EXPECT_TRUE(shown->Caption().contains("64 × 64")) << shown->Caption().toStdString();
    EXPECT_EQ(Where(shown, sum).size(), QSize(160, 160));
    QTest::keyClick(shown, Qt::Key_Return);
    QDialog* view = nullptr;
    ASSERT_TRUE(Eventually([&] { return (view = shown->findChild<QDialog*>()) && view->isVisible(); }));
    view->close();

    // A run that writes nothing is not shown the sum of the one before.
    panel.ShowResult();
    EXPECT_EQ(shown->Caption(), "No result");
    EXPECT_TRUE(Where(shown, sum).isEmpty());

    // Nor is one whose file is not a picture.
    QFile broken(written);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    // Closing flushes the text to disk, so ShowResult finds a file with content that is no
    // picture, not one still empty.
    broken.close();
    panel.ShowResult();
    EXPECT_EQ(shown->Caption(), "No result");

    // A sum of other pictures is not kept beside a newly chosen one.
    ASSERT_TRUE(result.save(written));
    panel.ShowResult();
    ASSERT_FALSE(Where(shown, sum).isEmpty());
    ASSERT_TRUE(panel.ChoosePicture(1, a));
    EXPECT_EQ(shown->Caption(), "No result");
    EXPECT_TRUE(Where(shown, sum).isEmpty());
}

// --- Keyboard and assistive technology -------------------------------------

TEST_F(InputsPanelTest, EveryControlIsNamedExplainedAndReachedWithTab)
{
    // Tab skips disabled widgets, and the spin box is enabled only along with Saturate.
    Box("Saturate")->setChecked(true);
    ASSERT_TRUE(panel.ChoosePicture(0, a));
    panel.show();
    panel.activateWindow();
    // Keyboard focus needs an active window, not just a visible one. Without it focusWidget()
    // could be null, and the loop below sends its keys to that widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));

    std::set<QWidget*> controls;
    for (QWidget* widget : panel.findChildren<QWidget*>())
        if (widget->focusPolicy() & Qt::TabFocus) {
            // Other widgets that take Tab focus, such as the line edit inside the spin box, are
            // parts of a control and need no name or tooltip of their own.
            if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractSpinBox*>(widget) ||
                qobject_cast<PictureThumbnail*>(widget))
                controls.insert(widget);
        }
    // 13 in all. A control added to the panel has to be added here as well.
    EXPECT_EQ(controls.size(), 7u + 1u + 2u + 3u) << "check boxes, spin box, buttons, thumbnails";
    for (QWidget* control : controls) {
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->metaObject()->className();
        EXPECT_FALSE(control->toolTip().isEmpty()) << control->accessibleName().toStdString();
    }

    std::set<QWidget*> reached;
    Box("Patterns")->setFocus();
    // Far more steps than the 13 controls need, so all can be reached even if focus also stops
    // elsewhere, while the fixed bound ends the loop if focus gets stuck.
    for (int step = 0; step < 40; ++step) {
        QWidget* focused = QApplication::focusWidget();
        // A spin box's focus sits in its line edit.
        while (focused && !controls.count(focused))
            focused = focused->parentWidget();
        if (focused)
            reached.insert(focused);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    for (QWidget* control : controls)
        EXPECT_TRUE(reached.count(control)) << control->accessibleName().toStdString() << " is not reached with Tab";
}

}  // namespace
