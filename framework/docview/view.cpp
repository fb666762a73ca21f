/*
 * Connects a view window to its document and to Qt's painting. OnCreate attaches the view to the
 * document named in the creation context, and the destructor detaches it. A paint event goes
 * through PaintView, which wraps a painter in a CDC for OnPrepareDC and then OnDraw. Updates only
 * mark the window for repainting.
 */
#include "framework/docview/view.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

#include "framework/docview/document.h"
#include "framework/docview/view_private.h"
#include "framework/drawing/dc.h"
#include "framework/drawing/dc_private.h"
#include "framework/objects/create_context.h"
#include "framework/windows/wnd_private.h"

IMPLEMENT_DYNAMIC(CView, CWnd)

namespace framework {

void PaintView(CView& view, QWidget& surface)
{
    QPainter painter(&surface);
    SetLogicalOrigin(painter, 0, 0);
    CDC dc;
    dc.Attach(HandleOf(&painter));
    view.OnPrepareDC(&dc);
    view.OnDraw(&dc);
    // The handle is the local painter itself, so the context lets go of it before the painter
    // ends.
    dc.Detach();
}

void SetViewBackground(QWidget& surface)
{
    // The window colour of the system's palette: white, unlike a dialog's face.
    surface.setBackgroundRole(QPalette::Base);
    // Qt fills the background before a paint event only with this on.
    surface.setAutoFillBackground(true);
}

}  // namespace framework

namespace {

class ViewWidget : public framework::Hosted<QWidget> {
public:
    using Hosted::Hosted;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (owner)
            framework::PaintView(static_cast<CView&>(*owner), *this);
    }
};

}  // namespace

const AFX_MSGMAP* CView::GetThisMessageMap()
{
    return msgmap::Table<CView, CWnd>({
        msgmap::Create(&CView::OnCreate),
    });
}

CView::CView() = default;

CView::~CView()
{
    if (m_pDocument)
        m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs)
{
    return CWnd::PreCreateWindow(cs);
}

int CView::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The cast is unchecked: creation parameters must be null or point to a CCreateContext.
    const auto* context = static_cast<const CCreateContext*>(lpCreateStruct->lpCreateParams);
    if (context && context->m_pCurrentDoc)
        context->m_pCurrentDoc->AddView(this);
    return 0;
}

void CView::PostNcDestroy()
{
    // Views must therefore be allocated with new, and nothing may touch the view after this call.
    delete this;
}

QWidget* CView::CreateWidget(QWidget* pParent)
{
    auto* widget = new ViewWidget(pParent);
    framework::SetViewBackground(*widget);
    return widget;
}

void CView::OnInitialUpdate()
{
    // A null sender and zero hint mean everything changed, so an OnUpdate override also handles
    // the first update.
    OnUpdate(nullptr, 0, nullptr);
}

void CView::OnUpdate(CView*, LPARAM, CObject*)
{
    Invalidate(TRUE);
}

void CView::OnPrepareDC(CDC*) {}

BOOL CView::OnCmdMsg(UINT nID, bool bExecute)
{
    if (CWnd::OnCmdMsg(nID, bExecute))
        return TRUE;
    return m_pDocument && m_pDocument->OnCmdMsg(nID, bExecute);
}
