// Pictures of the lab window, its Inputs panel and its charts, for a person
// to look at: the window before and after a run of the sample results
// (lab/report/sample_results), its Why tab in a light and a dark palette,
// its Inputs tab on a short window and after a run on pictures, each chart's
// tab, the panel with pictures chosen, each chart as a file, and the
// Instructions panel on this build's Run Asm and Run MMX, annotated by the
// model where llvm-mca-19 is installed. With --measure, the window after a
// short real run of the lab, and its sweep chart with its roofs, as well.
//   lab_shots FOLDER [--measure]
// The window's settings go to a temporary folder: the pictures do not
// depend on how the window was last left, nor change it.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/lab_bench.h"
#include "lab/session/worker_process.h"
#include "lab/report/sample_results.h"
#include "lab/window/chart_file.h"
#include "lab/window/charts.h"
#include "lab/window/inputs_panel.h"
#include "lab/window/instructions_panel.h"
#include "lab/window/lab_window.h"
#include "lab/window/picture_thumbnail.h"

namespace {

// What a failed shot says; the others are taken all the same.
int g_failures = 0;

void Save(const QImage& image, const QDir& folder, const char* name)
{
    if (image.isNull() || !image.save(folder.filePath(QString::fromUtf8(name)))) {
        std::fprintf(stderr, "lab_shots: cannot write %s\n", qPrintable(folder.filePath(QString::fromUtf8(name))));
        ++g_failures;
        return;
    }
    std::printf("%s\n", qPrintable(folder.filePath(QString::fromUtf8(name))));
}

// The sum the lab writes for the Images input: the two pictures gray, at the
// planes' size, added with saturation.
void WriteSum(const std::vector<std::string>& pictures, const std::string& to)
{
    if (pictures.size() != 2 || to.empty())
        return;
    QImage a = QImage(QString::fromStdString(pictures[0])).convertToFormat(QImage::Format_Grayscale8);
    QImage b = QImage(QString::fromStdString(pictures[1])).convertToFormat(QImage::Format_Grayscale8);
    a = a.scaled(1024, 1024, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    b = b.scaled(1024, 1024, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < a.height(); ++y) {
        uchar* sum = a.scanLine(y);
        const uchar* other = b.constScanLine(y);
        for (int x = 0; x < a.width(); ++x)
            sum[x] = static_cast<uchar>(std::min(255, sum[x] + other[x]));
    }
    a.save(QString::fromStdString(to));
}

lab::LabResults Sample()
{
    lab::LabResults r = lab_sample::ExplainedResults();
    r.inputs = {{"patterns", "the two test patterns"}, {"random", "random planes, seed 7"}};
    return r;
}

// A lab that answers every run with the sample results at once, and with the
// sum of the pictures when it is asked for one.
lab::Engine SampleEngine()
{
    lab::Engine e;
    e.subjects = [](const lab::LabOptions&) {
        std::vector<lab::SubjectInfo> s;
        for (const lab::KernelResult& k : Sample().kernels)
            s.push_back({k.name, k.title, k.kind, k.status != lab::KernelResult::Status::skipped, k.detail});
        return s;
    };
    e.measure = [](const lab::LabOptions& o, const lab::RunControl&) -> std::optional<lab::LabResults> {
        lab::LabResults r = Sample();
        if (!o.images.empty()) {
            r.inputs.push_back({"images", o.images[0] + " scaled to 1024x1024 (smooth), " + o.images[1] +
                                              " scaled to 1024x1024 (smooth)"});
            WriteSum(o.images, o.writeResult);
        }
        return r;
    };
    e.code = [](const std::string&) { return lab::CodeSpan{}; };
    return e;
}

void Settle(QWidget& w)
{
    for (int i = 0; i < 5; ++i) {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
        QTest::qWait(20);
    }
    w.repaint();
}

bool RunToEnd(lab::LabWindow& window)
{
    window.Run();
    const bool done = QTest::qWaitFor([&] { return !window.Measuring(); }, 600000);
    Settle(window);
    return done && window.Shown();
}

void ShowTab(lab::LabWindow& window, QWidget* page)
{
    window.findChild<QTabWidget*>(QStringLiteral("charts"))->setCurrentWidget(page);
    Settle(window);
}

// Two pictures to add: a ramp and rings, unlike each other in size and look.
std::pair<QString, QString> MakePictures(const QDir& into)
{
    QImage ramp(256, 192, QImage::Format_Grayscale8);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.setPixel(x, y, qRgb(x, x, x));
    QImage rings(200, 300, QImage::Format_Grayscale8);
    for (int y = 0; y < rings.height(); ++y)
        for (int x = 0; x < rings.width(); ++x) {
            const int v = ((x - 100) * (x - 100) + (y - 150) * (y - 150)) / 40 % 256;
            rings.setPixel(x, y, qRgb(v, v, v));
        }
    const QString first = into.filePath(QStringLiteral("horizontal ramp.png")), second = into.filePath(QStringLiteral("rings.png"));
    ramp.save(first);
    rings.save(second);
    return {first, second};
}

// A palette of light text on dark ground, as a dark desktop theme gives.
QPalette DarkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x8e, 0xe0));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// The Why tab with Run MMX selected, at the window's size, in a dark
// palette and on a smaller window.
void ShootWhy(lab::LabWindow& window, const QDir& folder)
{
    auto* table = window.findChild<QTableView*>(QStringLiteral("results"));
    for (int row = 0; row < table->model()->rowCount(); ++row)
        if (table->model()->index(row, 0).data().toString() == QStringLiteral("Run MMX"))
            table->selectRow(row);
    ShowTab(window, window.findChild<QWidget*>(QStringLiteral("why")));
    Save(window.grab().toImage(), folder, "lab_window_why.png");
    const QPalette before = QApplication::palette();
    QApplication::setPalette(DarkPalette());
    Settle(window);
    Save(window.grab().toImage(), folder, "lab_window_why_dark.png");
    QApplication::setPalette(before);
    const QSize size = window.size();
    window.resize(1000, 620);
    Settle(window);
    Save(window.grab().toImage(), folder, "lab_window_why_small.png");
    window.resize(size);
    Settle(window);
}

// The window before any run, after one, its table's header and its Inputs
// tab on a short window.
void ShootWindow(const QDir& folder)
{
    lab::LabWindow window(SampleEngine());
    window.show();
    Settle(window);
    Save(window.grab().toImage(), folder, "lab_window_before_run.png");
    if (!RunToEnd(window))
        std::fprintf(stderr, "lab_shots: the run gave no results\n"), ++g_failures;
    Save(window.grab().toImage(), folder, "lab_window_after_run.png");
    Save(window.findChild<QTableView*>(QStringLiteral("results"))->horizontalHeader()->grab().toImage(), folder,
         "lab_window_header.png");
    ShootWhy(window, folder);
    window.resize(1000, 500);
    ShowTab(window, window.findChild<QScrollArea*>(QStringLiteral("inputs")));
    Save(window.grab().toImage(), folder, "lab_window_inputs_short.png");
}

// The window after a run on two pictures: its Inputs tab, then each chart's.
void ShootPictures(const QDir& folder, const QDir& work)
{
    lab::LabWindow window(SampleEngine());
    window.show();
    Settle(window);
    auto* panel = window.findChild<lab::InputsPanel*>();
    const auto [first, second] = MakePictures(work);
    panel->ChoosePicture(0, first);
    panel->ChoosePicture(1, second);
    for (QCheckBox* box : panel->findChildren<QCheckBox*>())
        if (box->accessibleName() == QStringLiteral("Images"))
            box->setChecked(true);
    RunToEnd(window);
    ShowTab(window, window.findChild<QScrollArea*>(QStringLiteral("inputs")));
    Save(window.grab().toImage(), folder, "lab_window_inputs.png");
    for (const char* name : {"Time chart", "Sweep chart", "Placement chart", "Inputs chart", "Saturation chart"}) {
        auto* view = window.findChild<QChartView*>(QString::fromUtf8(name));
        ShowTab(window, view);
        const std::string file = "lab_window_" + QString::fromUtf8(name).toLower().replace(' ', '_').toStdString() + ".png";
        Save(window.grab().toImage(), folder, file.c_str());
    }
}

// The Inputs panel with two pictures and their sum, one of them at full size,
// and a fresh one.
void ShootInputsPanel(const QDir& folder, const QDir& work)
{
    lab::InputsPanel panel;
    const auto [first, second] = MakePictures(work);
    panel.ChoosePicture(0, first);
    panel.ChoosePicture(1, second);
    for (QCheckBox* box : panel.findChildren<QCheckBox*>())
        if (box->accessibleName() == QStringLiteral("Images") || box->accessibleName() == QStringLiteral("Saturate"))
            box->setChecked(true);
    lab::LabOptions options;
    panel.Apply(options);
    WriteSum(options.images, options.writeResult);
    panel.ShowResult();
    panel.ChoosePicture(1, work.filePath(QStringLiteral("missing.png")));  // its message shown
    panel.show();
    Settle(panel);
    Save(panel.grab().toImage(), folder, "inputs_panel.png");
    for (lab::PictureThumbnail* thumbnail : panel.findChildren<lab::PictureThumbnail*>())
        if (thumbnail->accessibleName() == QStringLiteral("Picture A"))
            if (QDialog* view = thumbnail->OpenFullSize()) {
                Settle(*view);
                Save(view->grab().toImage(), folder, "inputs_panel_full_size.png");
                view->close();
            }
    lab::InputsPanel fresh;
    fresh.show();
    Settle(fresh);
    Save(fresh.grab().toImage(), folder, "inputs_panel_fresh.png");
}

// Each chart as Export Chart writes it, at 1200 x 700.
void ShootCharts(const QDir& folder)
{
    const lab::LabResults results = Sample();
    lab::LabResults baseline = results;
    for (lab::KernelResult& k : baseline.kernels)
        for (double& s : k.timing.samples)
            s *= 1.1;
    const lab::Comparison comparison = lab::Compare(results, baseline);
    const std::pair<const char*, QChart*> charts[] = {
        {"chart_time.png", lab::MakeTimeChart(results)},           {"chart_sweep.png", lab::MakeSweepChart(results)},
        {"chart_comparison.png", lab::MakeComparisonChart(comparison)}, {"chart_placement.png", lab::MakePlacementChart(results)},
        {"chart_inputs.png", lab::MakeInputsChart(results)},       {"chart_saturation.png", lab::MakeSaturationChart(results)},
        {"chart_why.png", lab::MakeWhyChart(results)},
    };
    for (const auto& [name, chart] : charts) {
        std::string why;
        if (!lab::WriteChartFile(chart, folder.filePath(QString::fromUtf8(name)).toStdString(), {1200, 700}, why)) {
            std::fprintf(stderr, "lab_shots: %s\n", why.c_str());
            ++g_failures;
        } else {
            std::printf("%s\n", qPrintable(folder.filePath(QString::fromUtf8(name))));
        }
        delete chart;
    }
}

// The Instructions panel on the program's own code, with the lab's model of
// its loops: Run Asm's limited by a chain, Run MMX's by a unit.
void ShootInstructions(const QDir& folder)
{
    lab::InstructionsPanel panel(QuorvexLabEngine());
    panel.resize(1300, 640);
    panel.show();
    QLabel* header = nullptr;
    for (QLabel* label : panel.findChildren<QLabel*>())
        if (label->accessibleName() == QStringLiteral("Hot loop"))
            header = label;
    for (const char* subject : {"Run Asm", "Run MMX"}) {
        panel.ShowSubject(subject);
        // The model's run ends within its own time limit.
        if (!QTest::qWaitFor([&] { return !header->text().contains(QStringLiteral("is being made")); }, 10000))
            std::fprintf(stderr, "lab_shots: the model of %s's loop did not come\n", subject), ++g_failures;
        Settle(panel);
        const std::string file =
            "instructions_panel_" + QString::fromUtf8(subject).toLower().replace(' ', '_').toStdString() + ".png";
        Save(panel.grab().toImage(), folder, file.c_str());
    }
}

// The window after a short real run of the lab on this machine, with the
// size sweep of every subject on the default inputs, and their times
// explained, so that the sweep has its roofs.
void ShootMeasured(const QDir& folder)
{
    lab::LabOptions request;
    request.rounds = 5;
    request.sweep = true;
    request.why = true;
    lab::LabWindow window(QuorvexLabEngine(), request);
    window.show();
    Settle(window);
    if (!RunToEnd(window))
        std::fprintf(stderr, "lab_shots: the real run gave no results\n"), ++g_failures;
    Save(window.grab().toImage(), folder, "lab_window_measured.png");
    ShowTab(window, window.findChild<QChartView*>(QStringLiteral("Sweep chart")));
    Save(window.grab().toImage(), folder, "lab_window_measured_sweep.png");
}

}  // namespace

int main(int argc, char** argv)
{
    // A run of the real lab starts this program again as its workers.
    if (const std::optional<int> status = LabWorker(argc, argv))
        return *status;
    lab::SetLabWorkerProgram("/proc/self/exe");
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: lab_shots FOLDER [--measure]\n");
        return 2;
    }
    const bool measure = argc > 2 && std::strcmp(argv[2], "--measure") == 0;
    QTemporaryDir settings;
    if (!settings.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "lab_shots: cannot make the folder %s\n", argv[1]);
        return 1;
    }
    const QDir work(settings.path());
    ShootWindow(folder);
    ShootPictures(folder, work);
    ShootInputsPanel(folder, work);
    ShootCharts(folder);
    ShootInstructions(folder);
    if (measure)
        ShootMeasured(folder);
    return g_failures == 0 ? 0 : 1;
}
