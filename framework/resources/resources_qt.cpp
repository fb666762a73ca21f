/*
 * Turns stored resources into Qt images, icons and key sequences. Bytes found by id are wrapped
 * without copying and decoded by Qt's BMP and ICO readers; a toolbar joins its layout with the
 * bitmap of the same id and cuts that into glyphs. Icons are cached per application object, while
 * the other loaders build their result anew on each call. Missing or unusable data comes back as
 * an empty or null result.
 */
#include "framework/resources/resources_qt.h"

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImageReader>
#include <QPixmap>
#include <QPointer>

#include <algorithm>
#include <map>

#include "framework/objects/virtual_keys.h"

namespace framework {

namespace {

constexpr QRgb kButtonFace = qRgb(192, 192, 192);

// A view of the stored bytes, not a copy; the resource outlives the reader.
QByteArray BytesOf(std::span<const BYTE> bytes)
{
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size()));
}

QImage WithFaceTransparent(QImage image)
{
    // Four bytes per pixel let a scan line be read as QRgb. Opaque pixels have alpha 255, as qRgb
    // gives, so the comparison below matches the face colour exactly; a gray of 191 stays.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == kButtonFace)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return image;
}

Qt::Key KeyOf(WORD vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return static_cast<Qt::Key>(vk);  // Qt's key codes are the same ASCII codes
    // Both ranges run without gaps, so the offset carries over: VK_F1 + 4 becomes Key_F5.
    if (vk >= VK_F1 && vk <= VK_F24)
        return static_cast<Qt::Key>(Qt::Key_F1 + (vk - VK_F1));
    switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: return Qt::Key_unknown;
    }
}

}  // namespace

QImage LoadBitmapImage(UINT nID)
{
    const auto bytes = AfxFindBitmapFile(nID);
    if (bytes.empty())
        return {};
    return QImage::fromData(BytesOf(bytes), "BMP");
}

// rToolBar is cleared at the start and filled only once everything has been checked, so a failure
// leaves it empty rather than half built.
bool LoadToolBar(UINT nID, ToolBarResource& rToolBar)
{
    rToolBar = {};
    ToolBarLayout layout;
    if (!AfxLoadToolBarLayout(nID, layout) || layout.cxImage <= 0 || layout.cyImage <= 0)
        return false;
    const QImage bitmap = LoadBitmapImage(nID);
    // Separators take up no room in the bitmap: ids 5, 0, 6 with 16-pixel glyphs need a width of
    // at least 32, not 48. A wider bitmap is accepted, but the height must match exactly.
    const auto glyphs = std::count_if(layout.ids.begin(), layout.ids.end(), [](UINT id) { return id != 0; });
    if (bitmap.isNull() || bitmap.height() != layout.cyImage || bitmap.width() < glyphs * layout.cxImage)
        return false;

    const QImage face = WithFaceTransparent(bitmap);
    ToolBarResource toolbar{QSize(layout.cxImage, layout.cyImage), {}};
    int next = 0;
    for (UINT id : layout.ids) {
        ToolBarButton button{id, {}};
        // The glyph index moves on only for real buttons, so with ids 5, 0, 6 the last button is
        // cut from x = 16.
        if (id != 0)
            button.glyph = face.copy(next++ * layout.cxImage, 0, layout.cxImage, layout.cyImage);
        toolbar.buttons.push_back(std::move(button));
    }
    rToolBar = std::move(toolbar);
    return true;
}

std::vector<QImage> LoadIconImages(UINT nID)
{
    const auto bytes = AfxFindIconFile(nID);
    if (bytes.empty())
        return {};
    QByteArray data = BytesOf(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ICO");
    std::vector<QImage> images;
    for (int i = 0; i < reader.imageCount(); ++i) {
        // An image that cannot be reached ends the loop, keeping those already read; one that is
        // reached but does not decode is merely left out.
        if (!reader.jumpToImage(i))
            break;
        QImage image = reader.read();
        if (!image.isNull())
            images.push_back(std::move(image));
    }
    // Being stable, the sort keeps images of equal width in their stored order.
    std::stable_sort(images.begin(), images.end(),
                     [](const QImage& a, const QImage& b) { return a.width() > b.width(); });
    return images;
}

QIcon LoadIcon(UINT nID)
{
    // The cast gives null both when there is no application and when it is a plain
    // QCoreApplication.
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    const auto bytes = AfxFindIconFile(nID);
    if (!app || bytes.empty())
        return {};
    // One icon for each stored icon, shared by every window made with it: Qt
    // keeps the pixmaps it draws an icon with in a cache, by icon, and an icon
    // of each window's own would fill that cache window after window.
    static QPointer<QGuiApplication> s_cachedFor;
    // Keyed by the address of the stored bytes, not by id, so the same id in another module's
    // table gets its own entry. The bytes must stay in place while the cache is in use.
    static std::map<const BYTE*, QIcon> s_icons;
    // Pixmaps belong to the application they were made under, so a new one starts with an empty
    // cache. QPointer turns null when its application is destroyed, so a successor at the same
    // address is still seen as new.
    if (s_cachedFor != app) {
        s_icons.clear();
        s_cachedFor = app;
    }
    auto [at, added] = s_icons.try_emplace(bytes.data());
    // Decoding happens only on the first request; an icon that yields no images is kept as a null
    // icon and not tried again.
    if (added)
        for (const QImage& image : LoadIconImages(nID))
            at->second.addPixmap(QPixmap::fromImage(image));
    return at->second;
}

QKeySequence KeySequence(const Accelerator& accel)
{
    if (!(accel.flags & FVIRTKEY))
        return {};  // character accelerators: none of ours, and no modifiers to map
    const Qt::Key key = KeyOf(accel.key);
    if (key == Qt::Key_unknown)
        return {};
    Qt::KeyboardModifiers modifiers;
    if (accel.flags & FCONTROL)
        modifiers |= Qt::ControlModifier;
    if (accel.flags & FSHIFT)
        modifiers |= Qt::ShiftModifier;
    if (accel.flags & FALT)
        modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, key));
}

// An accelerator without a usable key keeps its place with an empty sequence, so entry i here
// always matches entry i of the table.
std::vector<KeyBinding> LoadKeyBindings(UINT nID)
{
    std::vector<KeyBinding> bindings;
    if (const AcceleratorTableResource* table = AfxLoadAccelerators(nID))
        for (const Accelerator& accel : table->entries)
            bindings.push_back({KeySequence(accel), accel.id});
    return bindings;
}

}  // namespace framework
