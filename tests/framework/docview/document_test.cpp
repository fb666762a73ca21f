/*
 * Checks how CDocument and its views stay linked and how updates reach them. A recording view logs
 * each OnUpdate and can detach itself in the middle of one, so the tests see who was told, with
 * what, and who is still attached.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/docview/document.h"
#include "framework/docview/view.h"

namespace {

class PlainDocument : public CDocument {};

class RecordingView : public CView {
public:
    struct Call {
        CView* sender;
        LPARAM hint;
    };
    std::vector<Call> updates;
    // When set, the view leaves this document from inside its own update.
    CDocument* removeOnUpdate = nullptr;

    void OnDraw(CDC*) override {}
    void OnUpdate(CView* pSender, LPARAM lHint, CObject*) override
    {
        // Logged before leaving, so the call that removes the view still counts.
        updates.push_back({pSender, lHint});
        if (removeOnUpdate)
            removeOnUpdate->RemoveView(this);
    }
};

}  // namespace

TEST(Document, UpdateAllViewsTellsEveryViewButTheSender)
{
    PlainDocument doc;
    RecordingView a, b, c;
    doc.AddView(&a);
    doc.AddView(&b);
    doc.AddView(&c);
    doc.UpdateAllViews(nullptr, 0, nullptr);
    // The sender is skipped: b ends with 1 update, a and c with 2.
    doc.UpdateAllViews(&b, 5);
    ASSERT_EQ(a.updates.size(), 2u);
    EXPECT_EQ(b.updates.size(), 1u);
    EXPECT_EQ(a.updates[1].sender, &b);
    EXPECT_EQ(a.updates[1].hint, 5);
    EXPECT_EQ(c.updates.size(), 2u);
}

TEST(Document, UpdateAllViewsWithoutViewsDoesNothing)
{
    PlainDocument doc;
    doc.UpdateAllViews(nullptr, 0, nullptr);
    EXPECT_TRUE(doc.GetViews().empty());
}

TEST(Document, ViewMayLeaveWhileBeingTold)
{
    PlainDocument doc;
    RecordingView a, b;
    a.removeOnUpdate = &doc;
    doc.AddView(&a);
    doc.AddView(&b);
    // Removing a during the round must not make b miss its turn.
    doc.UpdateAllViews(nullptr);
    EXPECT_EQ(a.updates.size(), 1u);
    EXPECT_EQ(b.updates.size(), 1u);
    EXPECT_EQ(doc.GetViews(), std::vector<CView*>{&b});
    EXPECT_EQ(a.GetDocument(), nullptr);
}

TEST(Document, ViewKnowsItsDocumentAndLeavesItWhenDestroyed)
{
    PlainDocument doc;
    {
        // The inner scope destroys the view while the document lives.
        RecordingView v;
        doc.AddView(&v);
        doc.AddView(&v);  // attaching twice keeps one entry
        EXPECT_EQ(v.GetDocument(), &doc);
        EXPECT_EQ(doc.GetViews().size(), 1u);
    }
    EXPECT_TRUE(doc.GetViews().empty());
}

TEST(Document, NewDocumentIsUnmodifiedAndHasNoPath)
{
    PlainDocument doc;
    // Gives OnNewDocument a path and a modified flag to clear.
    doc.SetPathName("/tmp/x");
    doc.SetModifiedFlag();
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.GetPathName().IsEmpty());
}
