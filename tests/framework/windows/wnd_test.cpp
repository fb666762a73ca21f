/*
 * Drives window objects through creation, destruction, placement and painting, and checks the
 * outcome on the object, on the Qt widget behind it and on the attached document. Two probes
 * record what the framework calls: a view that counts paints and reports its own deletion, and a
 * window that alters or refuses its creation. Views are made with new and go away with their
 * window, while plain windows sit on the stack or are deleted by the test. The painting tests let
 * the event loop settle first and count from there.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "framework/docview/document.h"
#include "framework/docview/view.h"
#include "framework/objects/create_context.h"
#include "gui_support.h"

namespace {

// A view that counts its paints and tells when it is deleted.
class ProbeView : public CView {
public:
    explicit ProbeView(bool* deleted = nullptr) : m_deleted(deleted) {}
    ~ProbeView() override
    {
        // Written from the destructor, so the flag has to outlive the view; the tests declare it
        // before they make the view.
        if (m_deleted)
            *m_deleted = true;
    }
    void OnDraw(CDC*) override { ++draws; }
    int draws = 0;

private:
    bool* m_deleted;
};

class PlainDocument : public CDocument {};

// Left, top, right, bottom: a window 200 wide and 150 high at (10, 20).
constexpr RECT kRect{10, 20, 210, 170};

// A window whose creation can be steered from the test.
class SteeredWnd : public CWnd {
public:
    DWORD addStyle = 0;
    int widthFromHook = 0;
    bool refuseInPreCreate = false;
    int createResult = 0;
    bool hadWindowInCreate = false;
    LPVOID paramsInCreate = nullptr;
    int postNcDestroys = 0;

    // Changes the creation data before the base class sees it. A refusal returns without calling
    // the base, and a widthFromHook of 0 keeps the width the caller asked for.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override
    {
        cs.style |= addStyle;
        if (widthFromHook)
            cs.cx = widthFromHook;
        return refuseInPreCreate ? FALSE : CWnd::PreCreateWindow(cs);
    }
    // Only counts. These objects live on the stack, so nothing here may delete them.
    void PostNcDestroy() override { ++postNcDestroys; }

    static const AFX_MSGMAP* GetThisMessageMap()
    {
        return msgmap::Table<SteeredWnd, CWnd>({msgmap::Create(&SteeredWnd::OnCreate)});
    }
    const AFX_MSGMAP* GetMessageMap() const override { return GetThisMessageMap(); }

protected:
    // Runs while the window is being created and notes what is already there by then. Its result
    // decides the outcome: 0 lets the creation go on, -1 makes it fail.
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        hadWindowInCreate = m_hWnd != nullptr;
        paramsInCreate = lpcs->lpCreateParams;
        return createResult;
    }
};

}  // namespace

TEST(WndCreation, ObjectHasNoWindowUntilCreated)
{
    CWnd wnd;
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_FALSE(wnd.DestroyWindow());
    EXPECT_FALSE(wnd.ShowWindow(SW_SHOW));
    // Starts at 1 so that the 0 read back shows that GetClientRect writes the rectangle even
    // without a window.
    RECT rc{1, 1, 1, 1};
    wnd.GetClientRect(&rc);
    EXPECT_EQ(rc.right, 0);
    ASSERT_TRUE(wnd.Create(nullptr, "title", 0, kRect, nullptr, 7));
    EXPECT_NE(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
    EXPECT_EQ(wnd.GetDlgCtrlID(), 7u);
    EXPECT_EQ(gui::WidgetOf(wnd)->windowTitle(), "title");
    EXPECT_FALSE(wnd.Create(nullptr, nullptr, 0, kRect, nullptr, 0)) << "one window per object";
}

TEST(WndCreation, HooksSeeAndSteerTheCreation)
{
    SteeredWnd wnd;
    wnd.addStyle = WS_VISIBLE;
    wnd.widthFromHook = 300;
    int context = 0;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, nullptr, 0, kRect, nullptr, 0, &context));
    EXPECT_TRUE(wnd.hadWindowInCreate);
    EXPECT_EQ(wnd.paramsInCreate, &context);
    EXPECT_TRUE(wnd.IsWindowVisible()) << "style added by PreCreateWindow";
    RECT rc;
    wnd.GetClientRect(&rc);
    // The width comes from the hook, not from kRect's 200; the height stays 170 - 20 = 150.
    EXPECT_EQ(rc.right, 300);
    EXPECT_EQ(rc.bottom, 150);
    EXPECT_EQ(wnd.postNcDestroys, 0);
}

TEST(WndCreation, RefusedCreationLeavesNoWindowAndCleansUp)
{
    struct Case {
        const char* name;
        bool refuseInPreCreate;
        int createResult;
    };
    // The first case refuses before there is a window, the second from OnCreate. Both have to end
    // alike, with no handle and exactly one PostNcDestroy.
    for (const Case& c : {Case{"PreCreateWindow", true, 0}, Case{"WM_CREATE", false, -1}}) {
        SCOPED_TRACE(c.name);
        SteeredWnd wnd;
        wnd.refuseInPreCreate = c.refuseInPreCreate;
        wnd.createResult = c.createResult;
        EXPECT_FALSE(wnd.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, kRect, nullptr, 0));
        EXPECT_EQ(wnd.m_hWnd, nullptr);
        EXPECT_EQ(wnd.postNcDestroys, 1);
    }
}

TEST(WndLifetime, ViewObjectGoesWithItsWindow)
{
    enum class How { destroyView, destroyParent, deleteParentObject, closeTopLevel };
    // Each way of ending starts from a new parent and child, and the view is never deleted by the
    // test itself.
    for (How how : {How::destroyView, How::destroyParent, How::deleteParentObject, How::closeTopLevel}) {
        SCOPED_TRACE(static_cast<int>(how));
        bool deleted = false;
        auto* parent = new CWnd;
        ASSERT_TRUE(parent->Create(nullptr, nullptr, WS_VISIBLE, kRect, nullptr, 0));
        auto* view = new ProbeView(&deleted);
        ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, parent, 1));
        EXPECT_EQ(view->GetParent(), parent);
        EXPECT_EQ(parent->GetParent(), nullptr);
        switch (how) {
        case How::destroyView:
            EXPECT_TRUE(view->DestroyWindow());
            EXPECT_NE(parent->m_hWnd, nullptr);
            break;
        case How::destroyParent:
            EXPECT_TRUE(parent->DestroyWindow());
            EXPECT_EQ(parent->m_hWnd, nullptr);
            break;
        case How::deleteParentObject:
            delete parent;
            // Null makes the shared delete after the switch do nothing, where it would otherwise
            // delete the parent twice.
            parent = nullptr;
            break;
        case How::closeTopLevel:
            gui::WidgetOf(*parent)->close();
            // The deletion may come only once the event loop runs, so this case waits for it where
            // the others expect it at once.
            EXPECT_TRUE(gui::WaitFor([&] { return deleted; }));
            EXPECT_EQ(parent->m_hWnd, nullptr);
            break;
        }
        EXPECT_TRUE(deleted);
        delete parent;  // a plain window object is the program's to delete
    }
}

TEST(WndLifetime, ViewAttachesToTheDocumentOfItsCreationContext)
{
    PlainDocument doc;
    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    bool deleted = false;
    auto* view = new ProbeView(&deleted);
    ASSERT_TRUE(view->Create(nullptr, nullptr, 0, kRect, nullptr, 0, &context));
    EXPECT_EQ(view->GetDocument(), &doc);
    EXPECT_EQ(doc.GetViews().size(), 1u);
    view->DestroyWindow();
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(doc.GetViews().empty()) << "a deleted view leaves its document";
}

TEST(WndGeometry, SetWindowPosMovesSizesShowsAndRaises)
{
    CWnd parent;
    ASSERT_TRUE(parent.Create(nullptr, nullptr, 0, {0, 0, 800, 600}, nullptr, 0));
    CWnd a, b;
    ASSERT_TRUE(a.Create(nullptr, nullptr, WS_CHILD, {0, 0, 10, 10}, &parent, 1));
    ASSERT_TRUE(b.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, &parent, 2));
    parent.ShowWindow(SW_SHOW);
    EXPECT_FALSE(a.IsWindowVisible()) << "a child without WS_VISIBLE stays hidden";

    // Since b was made after a, it starts above it; wndTop has to bring a to the end of the child
    // list, where Qt keeps the topmost widget.
    EXPECT_TRUE(a.SetWindowPos(&CWnd::wndTop, 30, 40, 200, 100, SWP_SHOWWINDOW));
    const QWidget* wa = gui::WidgetOf(a);
    EXPECT_EQ(wa->geometry(), QRect(30, 40, 200, 100));
    EXPECT_TRUE(a.IsWindowVisible());
    EXPECT_EQ(gui::ClientOf(parent)->children().last(), wa) << "on top of its siblings";

    struct Case {
        UINT flags;
        QRect expected;
    };
    // The cases build on each other. The first keeps the position (30, 40) and takes the size 50 x
    // 60; the second moves to (5, 6) and still has that size.
    for (const Case& c : {Case{SWP_NOMOVE | SWP_NOZORDER, QRect(30, 40, 50, 60)},
                          Case{SWP_NOSIZE | SWP_NOZORDER, QRect(5, 6, 50, 60)}}) {
        a.SetWindowPos(nullptr, 5, 6, 50, 60, c.flags);
        EXPECT_EQ(wa->geometry(), c.expected);
    }
    a.SetWindowPos(&CWnd::wndBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW);
    EXPECT_FALSE(a.IsWindowVisible());
    EXPECT_EQ(gui::ClientOf(parent)->children().first(), wa);
}

TEST(WndGeometry, ShowWindowReportsWhetherItWasVisible)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.Create(nullptr, nullptr, 0, kRect, nullptr, 0));
    // The result tells the state before the call: false when showing a hidden window, true when
    // hiding a visible one.
    EXPECT_FALSE(wnd.ShowWindow(SW_SHOW));
    EXPECT_TRUE(wnd.IsWindowVisible());
    EXPECT_TRUE(wnd.ShowWindow(SW_HIDE));
    EXPECT_FALSE(wnd.IsWindowVisible());
}

TEST(ViewPainting, InvalidatedViewPaintsOnceTheLoopRunsOrOnUpdateWindow)
{
    auto* view = new ProbeView;
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_VISIBLE, kRect, nullptr, 0));
    ASSERT_TRUE(gui::ShowAndWait(*view));
    ASSERT_TRUE(gui::WaitFor([&] { return view->draws > 0; }));
    // Paints still pending from the first showing are worked off here; otherwise they would be
    // counted as answers to the calls below.
    QApplication::processEvents();
    const int before = view->draws;

    view->UpdateWindow();
    EXPECT_EQ(view->draws, before) << "nothing was marked";
    view->Invalidate();
    EXPECT_EQ(view->draws, before) << "marking alone does not paint";
    view->UpdateWindow();
    EXPECT_EQ(view->draws, before + 1) << "UpdateWindow paints at once";

    view->Invalidate();
    // One paint came from UpdateWindow above and the second has to come from the loop alone, hence
    // before + 2.
    EXPECT_TRUE(gui::WaitFor([&] { return view->draws == before + 2; }));
    view->DestroyWindow();
}

TEST(ViewPainting, UpdateAllViewsRepaintsEveryViewAfterwards)
{
    PlainDocument doc;
    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    ProbeView* views[3];
    for (ProbeView*& v : views) {
        v = new ProbeView;
        ASSERT_TRUE(v->Create(nullptr, nullptr, WS_VISIBLE, kRect, nullptr, 0, &context));
        v->OnInitialUpdate();
        ASSERT_TRUE(gui::ShowAndWait(*v));
    }
    ASSERT_TRUE(gui::WaitFor([&] { return views[0]->draws && views[1]->draws && views[2]->draws; }));
    QApplication::processEvents();
    int before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = views[i]->draws;

    doc.UpdateAllViews(nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(views[i]->draws, before[i]) << "painting waits for the loop";
    // Asks for more paints, not for exactly one more, because the window system may cause some of
    // its own.
    EXPECT_TRUE(gui::WaitFor([&] {
        return views[0]->draws > before[0] && views[1]->draws > before[1] && views[2]->draws > before[2];
    }));
    // Destroying the windows deletes the views, which leave the document while it still exists.
    for (ProbeView* v : views)
        v->DestroyWindow();
    EXPECT_TRUE(doc.GetViews().empty());
}
