#pragma once
// Resources as Qt objects, for the framework's windows and bars. Private to
// the framework: the program's code includes resources.h instead.

#include <QIcon>
#include <QImage>
#include <QKeySequence>
#include <QSize>

#include <vector>

#include "framework/resources/resources.h"

namespace framework {

// The bitmap with this id; a null image when there is none or it is unreadable.
QImage LoadBitmapImage(UINT nID);

// A toolbar's buttons with their glyphs. The k-th button that is not a
// separator shows the k-th glyph of the bitmap with the toolbar's id. Light
// gray (192, 192, 192), the button face of the bitmap, is made transparent so
// that the glyphs sit on whatever face the style draws.
struct ToolBarButton {
    UINT id = 0;   // ID_SEPARATOR for a separator
    QImage glyph;  // null for a separator
};
struct ToolBarResource {
    QSize glyphSize;
    std::vector<ToolBarButton> buttons;
};
// False when the layout or the bitmap is missing or unreadable, or the bitmap
// holds fewer glyphs of the layout's size than the toolbar has buttons.
bool LoadToolBar(UINT nID, ToolBarResource& rToolBar);

// Every image of the icon with this id, largest first; empty when there is none.
std::vector<QImage> LoadIconImages(UINT nID);
// The icon with all its sizes. Null when there is none, or before a
// QGuiApplication exists (an icon's pixmaps need one).
QIcon LoadIcon(UINT nID);

// The keys of one accelerator; empty for a key Qt has no name for.
QKeySequence KeySequence(const Accelerator& accel);

// An accelerator table as key sequences, in its order; empty when there is none.
struct KeyBinding {
    QKeySequence keys;
    UINT id = 0;
};
std::vector<KeyBinding> LoadKeyBindings(UINT nID);

}  // namespace framework
