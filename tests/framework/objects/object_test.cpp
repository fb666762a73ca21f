/*
 * Checks the run-time records that the dynamic macros attach to a class: its name, size, link to
 * the base and object factory. Three small classes cover three outcomes of CreateObject: a new
 * object, null for a class declared without a factory, and an exception out of the constructor.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "framework/docview/document.h"
#include "framework/objects/cmd_target.h"

namespace {

struct Counted : CCmdTarget {
    DECLARE_DYNCREATE(Counted)
public:
    // Raised by the constructor and lowered by the destructor, so it shows both that CreateObject
    // builds one object and that deleting it through a CObject pointer reaches this class.
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
};
IMPLEMENT_DYNCREATE(Counted, CCmdTarget)

struct Throwing : CCmdTarget {
    DECLARE_DYNCREATE(Throwing)
public:
    Throwing() { throw std::bad_alloc(); }
};
IMPLEMENT_DYNCREATE(Throwing, CCmdTarget)

struct NotCreatable : CCmdTarget {
    DECLARE_DYNAMIC(NotCreatable)
};
IMPLEMENT_DYNAMIC(NotCreatable, CCmdTarget)

}  // namespace

TEST(RuntimeClass, RecordDescribesTheClassAndItsChain)
{
    const CRuntimeClass* rc = RUNTIME_CLASS(Counted);
    EXPECT_STREQ(rc->m_lpszClassName, "Counted");
    EXPECT_EQ(rc->m_wSchema, 0xFFFFu);
    EXPECT_EQ(rc->m_nObjectSize, static_cast<int>(sizeof(Counted)));
    EXPECT_EQ(rc->m_pBaseClass, RUNTIME_CLASS(CCmdTarget));
    EXPECT_TRUE(rc->IsDerivedFrom(RUNTIME_CLASS(CObject)));
    // The relation runs one way only, and a class outside the chain does not count.
    EXPECT_FALSE(RUNTIME_CLASS(CCmdTarget)->IsDerivedFrom(rc));
    EXPECT_FALSE(rc->IsDerivedFrom(RUNTIME_CLASS(CDocument)));
}

TEST(RuntimeClass, CreateObjectMakesAnObjectOfTheClass)
{
    CObject* obj = RUNTIME_CLASS(Counted)->CreateObject();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetRuntimeClass(), RUNTIME_CLASS(Counted));
    EXPECT_TRUE(obj->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_EQ(Counted::alive, 1);
    delete obj;
    EXPECT_EQ(Counted::alive, 0);
}

TEST(RuntimeClass, ClassWithoutFactoryGivesNull)
{
    EXPECT_EQ(RUNTIME_CLASS(NotCreatable)->CreateObject(), nullptr);
    NotCreatable made_by_hand;
    EXPECT_EQ(made_by_hand.GetRuntimeClass(), RUNTIME_CLASS(NotCreatable));
}

TEST(RuntimeClass, ConstructorFailurePassesOn)
{
    // Null already means a class without a factory, so a failing constructor must reach the caller
    // as its own exception.
    EXPECT_THROW(RUNTIME_CLASS(Throwing)->CreateObject(), std::bad_alloc);
}
