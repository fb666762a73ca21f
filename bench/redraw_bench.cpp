// A command's redraw of its document's three windows (the result view and the
// two source views, through the document's update and the views' own drawing)
// against drawing the three planes bare: three plain widgets of the same sizes
// that paint an image converted once beforehand.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "app/quorvex_app.h"
#include "core/quorvex_doc.h"
#include "framework/docview/doc_template.h"
#include "framework/docview/view.h"
#include "framework/resources/resources.h"
#include "framework/windows/wnd_private.h"
#include "res/quorvex_resources.h"

namespace {

class BareImageWidget : public QWidget {
public:
    BareImageWidget(QImage image, QSize size) : image_(std::move(image))
    {
        resize(size);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, image_);
    }

private:
    QImage image_;
};

// Counts the paints the widgets it watches receive, to show each round
// really painted every window.
class PaintCounter : public QObject {
public:
    long paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

CQuorvexDoc* TheDocument()
{
    return static_cast<CQuorvexDoc*>(theApp.GetDocTemplates().front()->GetDocuments().front());
}

std::vector<QWidget*> ViewSurfaces(CQuorvexDoc* doc)
{
    std::vector<QWidget*> surfaces;
    for (CView* view : doc->GetViews())
        surfaces.push_back(framework::WndAccess::Client(view));
    return surfaces;
}

// Delivers the pending repaints of a top-level window now, as the event loop
// would: everything marked is painted together and flushed once.
void PaintPending(QWidget* window)
{
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
}

void BM_CommandRedraw(benchmark::State& state)
{
    CQuorvexDoc* doc = TheDocument();
    const std::vector<QWidget*> surfaces = ViewSurfaces(doc);
    QWidget* window = surfaces.front()->window();
    PaintCounter counter;
    for (QWidget* w : surfaces)
        w->installEventFilter(&counter);
    for (auto _ : state) {
        doc->UpdateAllViews(nullptr, 0, nullptr);
        PaintPending(window);
    }
    for (QWidget* w : surfaces)
        w->removeEventFilter(&counter);
    state.counters["paints/round"] = static_cast<double>(counter.paints) / static_cast<double>(state.iterations());
}

// The same three areas, at the same places in a window of the same size,
// each painting its plane from an image converted once.
void BM_BareRedraw(benchmark::State& state)
{
    CQuorvexDoc* doc = TheDocument();
    const BYTE* planes[] = {doc->m_pDest, doc->m_pSrc1, doc->m_pSrc2};
    const std::vector<QWidget*> surfaces = ViewSurfaces(doc);
    QWidget* mainWindow = surfaces.front()->window();
    QWidget window;
    window.resize(mainWindow->size());
    std::vector<BareImageWidget*> bare;
    for (size_t i = 0; i < surfaces.size() && i < 3; ++i) {
        QImage gray(planes[i], doc->m_nWidth, doc->m_nHeight, doc->m_nWidth, QImage::Format_Grayscale8);
        auto* w = new BareImageWidget(gray.convertToFormat(QImage::Format_RGB32), surfaces[i]->size());
        w->setParent(&window);
        w->move(surfaces[i]->mapTo(mainWindow, QPoint(0, 0)));
        bare.push_back(w);
    }
    window.show();
    QApplication::processEvents();
    PaintCounter counter;
    for (BareImageWidget* w : bare)
        w->installEventFilter(&counter);
    for (auto _ : state) {
        for (BareImageWidget* w : bare)
            w->update();
        PaintPending(&window);
    }
    state.counters["paints/round"] = static_cast<double>(counter.paints) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_CommandRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareRedraw)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's settings go to a folder of their own, not the user's.
    char config[] = "/tmp/quorvex-redraw-XXXXXX";
    if (mkdtemp(config))
        setenv("XDG_CONFIG_HOME", config, 1);
    QApplication app(argc, argv);
    AfxSetResourceHandle(&QuorvexResources());
    theApp.m_pszAppName = "Quorvex";
    if (!theApp.InitInstance())
        return 1;
    QApplication::processEvents();
    TheDocument()->OnCmdMsg(0xEF22);  // Run MMX, so the result plane holds the sum
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theApp.m_pMainWnd->DestroyWindow();
    return 0;
}
