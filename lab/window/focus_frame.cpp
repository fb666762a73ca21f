#include "lab/window/focus_frame.h"

#include <QAbstractScrollArea>

namespace lab {

void ShowFocusFrame(QAbstractScrollArea* view)
{
    // By a property, so that the rule is the view's alone and not its
    // header's or scroll bars'. As wide focused as not, so that the text
    // does not move as the focus comes and goes.
    view->setProperty("focusFrame", true);
    view->setStyleSheet(QStringLiteral("[focusFrame=\"true\"] { border: 1px solid palette(mid); padding: 1px; }"
                                       "[focusFrame=\"true\"]:focus { border: 2px solid palette(highlight); padding: 0px; }"));
}

}  // namespace lab
