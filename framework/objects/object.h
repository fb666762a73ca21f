#pragma once
// Run-time class records and dynamic creation.

#include "framework/objects/types.h"

class CObject;
class CArchive;

// Describes one class: its name, size, schema, base and (for dynamically
// creatable classes) a factory. Records are constant-initialised, so they are
// usable from any static initialiser.
struct CRuntimeClass {
    LPCTSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;  // 0xFFFF: created dynamically, never stored with a version
    CObject* (*m_pfnCreateObject)();  // null when the class is not creatable
    const CRuntimeClass* m_pBaseClass;

    // A new default-constructed object, or null when the class has no factory.
    // A constructor's exception passes on; the object's memory is given back.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
};

class CObject {
public:
    static const CRuntimeClass classCObject;

    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* pClass) const;

protected:
    CObject() = default;

public:
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

// In a class body: the class has a record of its own.
#define DECLARE_DYNAMIC(class_name)                       \
public:                                                   \
    static const CRuntimeClass class##class_name;         \
    const CRuntimeClass* GetRuntimeClass() const override;

// In a class body: the class has a record and a factory.
#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

namespace afx_detail {
template <class T>
CObject* Create()
{
    return new T;
}
}  // namespace afx_detail

#define IMPLEMENT_RUNTIMECLASS_(class_name, base_name, schema, factory)                    \
    const CRuntimeClass class_name::class##class_name = {                                \
        #class_name, static_cast<int>(sizeof(class_name)), schema, factory,              \
        RUNTIME_CLASS(base_name)};                                                        \
    const CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_name) \
    IMPLEMENT_RUNTIMECLASS_(class_name, base_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_name)                                         \
    CObject* class_name::CreateObject() { return afx_detail::Create<class_name>(); }      \
    IMPLEMENT_RUNTIMECLASS_(class_name, base_name, 0xFFFF, &class_name::CreateObject)
