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
#include <vector>

#include "app/quorvex_app.h"
#include "core/quorvex_doc.h"
#include "framework/doc_template.h"
#include "framework/view.h"
#include "framework/wnd_private.h"
#include "res/quorvex_resources.h"
#include "framework/resources.h"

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

void BM_CommandRedraw(benchmark::State& state)
{
    CQuorvexDoc* doc = TheDocument();
    const std::vector<QWidget*> surfaces = ViewSurfaces(doc);
    for (auto _ : state) {
        doc->UpdateAllViews(nullptr, 0, nullptr);
        for (QWidget* w : surfaces)
            w->repaint();
    }
    state.counters["windows"] = static_cast<double>(surfaces.size());
}

void BM_BareRedraw(benchmark::State& state)
{
    CQuorvexDoc* doc = TheDocument();
    std::vector<std::unique_ptr<BareImageWidget>> bare;
    const BYTE* planes[] = {doc->m_pDest, doc->m_pSrc1, doc->m_pSrc2};
    const std::vector<QWidget*> surfaces = ViewSurfaces(doc);
    for (size_t i = 0; i < surfaces.size() && i < 3; ++i) {
        QImage gray(planes[i], doc->m_nWidth, doc->m_nHeight, doc->m_nWidth, QImage::Format_Grayscale8);
        bare.push_back(std::make_unique<BareImageWidget>(gray.convertToFormat(QImage::Format_RGB32),
                                                         surfaces[i]->size()));
        bare.back()->show();
    }
    QApplication::processEvents();
    for (auto _ : state)
        for (auto& w : bare)
            w->repaint();
}

}  // namespace

BENCHMARK(BM_CommandRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareRedraw)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
