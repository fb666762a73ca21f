#pragma once
// A view that draws nothing and counts the document's updates of it.

#include "framework/docview/view.h"

class CountingView : public CView {
public:
    int updates = 0;
    void OnDraw(CDC*) override {}
    void OnUpdate(CView*, LPARAM, CObject*) override { ++updates; }
};
