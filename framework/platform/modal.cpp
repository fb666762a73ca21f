/*
 * Counts open modal scopes and queues the closes asked for meanwhile. When the outermost scope
 * ends, its destructor empties the queue and posts each close to the event loop, where it passes
 * through CloseWhenNotModal again and waits anew if another modal window is up by then.
 */
#include "framework/platform/modal_private.h"

#include <QCoreApplication>
#include <utility>
#include <vector>

namespace framework {

namespace {

int g_depth = 0;

std::vector<std::function<void()>>& Waiting()
{
    static std::vector<std::function<void()>> waiting;
    return waiting;
}

}  // namespace

ModalScope::ModalScope()
{
    ++g_depth;
}

ModalScope::~ModalScope()
{
    // An inner scope that takes the depth from 2 to 1 leaves the queue alone.
    if (--g_depth > 0 || Waiting().empty())
        return;
    std::vector<std::function<void()>> closes = std::exchange(Waiting(), {});
    for (auto& close : closes) {
        // Queued: the command that opened the modal window returns first.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [close = std::move(close)] { CloseWhenNotModal(close); },
                                      Qt::QueuedConnection);
        else
            close();
    }
}

void CloseWhenNotModal(std::function<void()> close)
{
    if (g_depth > 0)
        Waiting().push_back(std::move(close));
    else
        close();
}

}  // namespace framework
