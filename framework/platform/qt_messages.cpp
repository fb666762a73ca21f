#include "framework/platform/qt_messages.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace framework {

namespace {

struct Held {
    QtMsgType type;
    std::string category;
    QString text;
};

std::mutex g_mutex;
QtMessageHandler g_previous = nullptr;  // Qt's own, or a test's
bool g_installed = false;
bool g_starting = false;
std::vector<Held> g_held;
std::set<QString> g_kindsSaid;
// Kinds remembered at most: a warning of a kind beyond these is printed.
constexpr size_t kMaxKinds = 4096;

// The text between the first pair of double quotes.
QString Quoted(const QString& text)
{
    const qsizetype open = text.indexOf('"');
    const qsizetype close = open < 0 ? -1 : text.indexOf('"', open + 1);
    return close < 0 ? QString() : text.mid(open + 1, close - open - 1);
}

// One reason for each platform Qt tried, in its words where they are plain
// and in ours where they are not ("Reinstalling the application may fix this
// problem" is not what a missing display needs).
QString FailureText(const std::vector<Held>& said, const QString& fatal)
{
    QStringList reasons;
    qsizetype missing = -1;  // the last reason that names a platform Qt does not have
    bool explained = false;  // the platform tried last has a reason already
    for (const Held& h : said) {
        const QString& text = h.text;
        // Qt's Wayland platform says so without a category of its own.
        const bool wayland = text.contains("wl_display");
        if (!wayland && !QString::fromStdString(h.category).startsWith("qt.qpa"))
            continue;
        if (text.startsWith("Could not find the Qt platform plugin")) {
            missing = reasons.size();
            reasons << QString("there is no Qt platform \"%1\"").arg(Quoted(text));
            explained = false;
        } else if (text.startsWith("Could not load the Qt platform plugin")) {
            if (!explained)
                reasons << QString("the Qt platform \"%1\" could not start").arg(Quoted(text));
            explained = false;
        } else if (text.startsWith("could not connect to display")) {
            const QString display = text.section("display", 1).trimmed();
            reasons << (display.isEmpty() ? QString("cannot open the X display: DISPLAY is not set")
                                          : QString("cannot open the X display \"%1\"").arg(display));
            explained = true;
        } else if (wayland) {
            const char* name = std::getenv("WAYLAND_DISPLAY");
            reasons << QString("cannot connect to the Wayland display \"%1\"")
                           .arg(name && *name ? name : "wayland-0");
            explained = true;
        } else if (h.type != QtDebugMsg && h.type != QtInfoMsg) {
            reasons << text;
            explained = true;
        }
    }
    // Which platforms there are, once, after the last that is not there.
    QString available = fatal.section("Available platform plugins are: ", 1).trimmed();
    if (available.endsWith('.'))
        available.chop(1);
    if (missing >= 0 && !available.isEmpty())
        reasons[missing] += " (there are " + available + ")";
    if (reasons.isEmpty())
        reasons << fatal.section('\n', 0, 0);
    reasons.removeDuplicates();
    return reasons.join("; ");
}

// What a warning says, whoever says it and whatever the figures in it:
// "QPainter::setPen: Painter not active" and "QPainter::save: Painter not
// active" are one kind, as are "... type: 1" and "... type: 3".
QString KindOf(const QString& text)
{
    QString kind = text;
    static const QRegularExpression caller(R"(^\w+::\w+: )");
    static const QRegularExpression figures(R"(\d+)");
    kind.remove(caller);
    kind.replace(figures, "#");
    return kind;
}

// A failure that repeats, as painting does at every paint once memory has
// run out (tens of thousands of lines a minute), is told the first time only.
bool SaidBefore(QtMsgType type, const QString& text)
{
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return false;
    const QString kind = KindOf(text);
    if (g_kindsSaid.count(kind))
        return true;
    if (g_kindsSaid.size() < kMaxKinds)
        g_kindsSaid.insert(kind);
    return false;
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    std::unique_lock lock(g_mutex);
    if (g_starting) {
        if (type == QtFatalMsg) {
            // No window system: Qt would abort from inside the application's
            // constructor, so the program ends here, plainly.
            QString reason = FailureText(g_held, text);
            if (!reason.endsWith('.'))
                reason += '.';
            std::fprintf(stderr, "quorvex: %s\n", reason.toLocal8Bit().constData());
            std::fflush(nullptr);
            ::_exit(1);
        }
        g_held.push_back({type, context.category ? context.category : "", text});
        return;
    }
    if (SaidBefore(type, text))
        return;
    const QtMessageHandler previous = g_previous;
    lock.unlock();
    if (previous)
        previous(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, text).toLocal8Bit().constData());
}

}  // namespace

void FilterQtMessages()
{
    std::lock_guard lock(g_mutex);
    if (g_installed)
        return;
    g_installed = true;
    g_previous = qInstallMessageHandler(Handle);
}

WindowSystemStart::WindowSystemStart()
{
    FilterQtMessages();
    std::lock_guard lock(g_mutex);
    g_starting = true;
}

WindowSystemStart::~WindowSystemStart()
{
    std::vector<Held> held;
    {
        std::lock_guard lock(g_mutex);
        g_starting = false;
        held.swap(g_held);
    }
    for (const Held& h : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, h.category.empty() ? nullptr : h.category.c_str());
        Handle(h.type, context, h.text);
    }
}

}  // namespace framework
