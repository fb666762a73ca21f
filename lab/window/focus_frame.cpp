#include "lab/window/focus_frame.h"

#include <QAbstractScrollArea>

namespace lab {

void ShowFocusFrame(QAbstractScrollArea* view)
{
    // As wide focused as not, so that the text does not move as the focus comes and goes.
    view->setStyleSheet(QStringLiteral("QAbstractScrollArea { border: 1px solid palette(mid); padding: 1px; }"
                                       "QAbstractScrollArea:focus { border: 2px solid palette(highlight); padding: 0px; }"));
}

}  // namespace lab
