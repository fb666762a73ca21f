/*
 * Checks how a command or message id finds its handler through a chain of message maps. Each class
 * here returns a table made of its own entries and a link to its base, so a lookup starts at the
 * most derived class and moves on towards CCmdTarget. The command handlers append their names to
 * the shared g_calls, which the fixture clears before each test, so both the choice and the order
 * of handlers can be compared.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/objects/cmd_target.h"

namespace {

std::vector<const char*> g_calls;

class Base : public CCmdTarget {
protected:
    void OnShared() { g_calls.push_back("Base::OnShared"); }
    void OnBaseOnly() { g_calls.push_back("Base::OnBaseOnly"); }
    DECLARE_MESSAGE_MAP()
};

const AFX_MSGMAP* Base::GetThisMessageMap()
{
    // Id 100 appears again in Derived's table, which must win; 101 is found only here.
    return msgmap::Table<Base, CCmdTarget>({
        msgmap::Command(100, &Base::OnShared),
        msgmap::Command(101, &Base::OnBaseOnly),
    });
}

class Derived : public Base {
public:
    int created = 0;

protected:
    void OnShared() { g_calls.push_back("Derived::OnShared"); }
    void OnOwn() { g_calls.push_back("Derived::OnOwn"); }
    // The result 7 lets a test see that the handler's own value comes back, and the counter that
    // it ran once.
    int OnCreate(LPCREATESTRUCT) { return ++created, 7; }
    DECLARE_MESSAGE_MAP()
};

const AFX_MSGMAP* Derived::GetThisMessageMap()
{
    return msgmap::Table<Derived, Base>({
        msgmap::Command(100, &Derived::OnShared),
        msgmap::Command(200, &Derived::OnOwn),
        msgmap::Create(&Derived::OnCreate),
    });
}

class Empty : public Derived {
    DECLARE_MESSAGE_MAP()
};

const AFX_MSGMAP* Empty::GetThisMessageMap()
{
    return msgmap::Table<Empty, Derived>();
}

class MessageMapTest : public testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
};

}  // namespace

TEST_F(MessageMapTest, DerivedEntryWinsOverBaseAndBaseStillServesTheRest)
{
    Empty target;  // an empty map passes everything on to its base's
    EXPECT_TRUE(target.OnCmdMsg(100));
    EXPECT_TRUE(target.OnCmdMsg(101));
    EXPECT_TRUE(target.OnCmdMsg(200));
    EXPECT_EQ(g_calls, (std::vector<const char*>{"Derived::OnShared", "Base::OnBaseOnly", "Derived::OnOwn"}));
}

TEST_F(MessageMapTest, UnknownIdIsNotHandled)
{
    Derived target;
    EXPECT_FALSE(target.OnCmdMsg(999));
    EXPECT_FALSE(target.OnCmdMsg(0));
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(MessageMapTest, ProbingReportsAHandlerWithoutCallingIt)
{
    Derived target;
    EXPECT_TRUE(target.OnCmdMsg(200, false));
    EXPECT_FALSE(target.OnCmdMsg(300, false));
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(MessageMapTest, CreateEntryIsFoundAndCalledWithItsOwnShape)
{
    Derived target;
    const AFX_MSGMAP_ENTRY* entry = target.FindMessageEntry(WM_CREATE);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->nSig, AfxSig::is_create);
    // Finding the entry runs nothing. The handler runs when the entry is passed on here, which
    // takes created from 0 to 1.
    EXPECT_EQ(target.CallCreateHandler(*entry, nullptr), 7);
    EXPECT_EQ(target.created, 1);
    // A create entry is never taken for a command.
    EXPECT_FALSE(target.OnCmdMsg(0));
}

TEST_F(MessageMapTest, ChainEndsAtTheRoot)
{
    const AFX_MSGMAP* map = Empty::GetThisMessageMap();
    int depth = 0;
    // The walk ends at a map without a base function, or at a null map.
    for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr)
        ++depth;
    EXPECT_EQ(depth, 4);  // Empty, Derived, Base, CCmdTarget
}
