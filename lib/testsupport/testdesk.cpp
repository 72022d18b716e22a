/*
 * Gives a test a desktop of its own: an X display from the X-server helper, a private dbus-daemon
 * session bus with a status-notifier watcher registered on it, and xdotool and import run against
 * that display. The constructor stops at the first missing tool or failed step and leaves the
 * reason in m_why. Window actions find a window by its exact title through shownWindow, then run
 * xdotool through runTool. Tray actions call the item last registered with the watcher over the
 * private bus, so the program under test must have registered one first.
 */
#include "testdesk.h"

#include "testsupport.h"
#include "xserver.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Timeout for reading the bus address and for each blocking D-Bus call.
constexpr int kToolMs = 30000;

QString ToolPath(const char* name)
{
    // Empty when the tool is not on PATH, which the callers treat as "not installed".
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Every item of a menu layout (id, properties, children) by its caption.
void ReadMenuLayout(const QDBusArgument& layout, QHash<QString, int>& byCaption)
{
    // Each node is a structure holding an id, a property map and an array of children, each child
    // being a variant that holds another node. The function recurses through all of them. A later
    // item with the same label replaces an earlier one in the hash.
    int id = 0;
    QVariantMap properties;
    layout.beginStructure();
    layout >> id >> properties;
    if (properties.contains(QStringLiteral("label")))
        byCaption.insert(properties.value(QStringLiteral("label")).toString(), id);
    layout.beginArray();
    while (!layout.atEnd()) {
        QDBusVariant child;
        layout >> child;
        ReadMenuLayout(child.variant().value<QDBusArgument>(), byCaption);
    }
    layout.endArray();
    layout.endStructure();
}

} // namespace

// Appends the service in order of registration, then emits the signal.
void TTrayWatcher::RegisterStatusNotifierItem(const QString& service)
{
    m_items.append(service);
    Q_EMIT StatusNotifierItemRegistered(service);
}

TTestDesk::TTestDesk(const QString& name)
    : m_root(MakeTestFolder(name))
    , m_busName(QStringLiteral("test-desk-") + name)
    , m_watcher(std::make_unique<TTrayWatcher>())
{
    // Both tools are checked before anything is started, so a missing tool leaves no processes
    // behind.
    for (const char* tool : { "dbus-daemon", "xdotool" }) {
        if (ToolPath(tool).isEmpty()) {
            m_why = QStringLiteral("%1 is not installed (scripts/setup-deps installs it)")
                        .arg(QLatin1String(tool));
            return;
        }
    }
    if (!m_x.ready()) {
        m_why = m_x.why();
        return;
    }

    // --print-address=1 writes the bus address to standard output, and the socket lives in this
    // test's own folder.
    m_bus.start(ToolPath("dbus-daemon"),
        { QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"), QStringLiteral("--nofork"),
            QStringLiteral("--print-address=1"),
            QStringLiteral("--address=unix:path=") + m_root + QStringLiteral("/bus") });
    // Waits up to kToolMs for the daemon's first output line.
    m_busAddress = FirstOutputLine(m_bus, kToolMs);
    // A named connection, so later calls reach the same bus through m_busName alone.
    QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, m_busName);
    // The checks short-circuit in order: address, connection, watcher object, then the watcher's
    // service name. The first failure sets m_why.
    if (m_busAddress.isEmpty() || !bus.isConnected()
        || !bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), m_watcher.get(),
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                | QDBusConnection::ExportAllSignals)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        m_why = QStringLiteral("the session bus or its notification area did not start");
        return;
    }
}

TTestDesk::~TTestDesk()
{
    // The connection closes on its own thread, later, and walks the objects still registered:
    // the watcher, deleted by then, crashed it on a busy machine.
    QDBusConnection(m_busName).unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    // The order is: unregister, then disconnect, and only then stop the daemon the connection was
    // using.
    QDBusConnection::disconnectFromBus(m_busName);
    StopChildProcess(m_bus);
}

QProcessEnvironment TTestDesk::environment(QProcessEnvironment base) const
{
    // Forces the xcb platform on the private display and bus, and removes the variables through
    // which Qt in the child would act on the host's desktop session.
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    base.insert(QStringLiteral("DISPLAY"), m_x.display());
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    for (const char* name : { "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
             "WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID" })
        base.remove(QString::fromLatin1(name));
    return base;
}

bool TTestDesk::runTool(const QString& program, const QStringList& arguments, QString* output)
{
    return RunXTool(m_x.display(), program, arguments, output);
}

QString TTestDesk::shownWindow(const QString& title)
{
    QString found;
    // Escaped and anchored, so only the exact title matches; the parentheses in "Tavio (1)" are
    // taken literally.
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    if (!runTool(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern },
            &found))
        return {};
    // When several windows match, the first id in xdotool's output is used.
    return found.section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool TTestDesk::focusAnd(const QString& title, const QStringList& command)
{
    const QString window = shownWindow(title);
    // windowfocus --sync waits until the window has the focus before the command runs.
    return !window.isEmpty()
        && runTool(QStringLiteral("xdotool"),
            QStringList { QStringLiteral("windowfocus"), QStringLiteral("--sync"), window } + command);
}

bool TTestDesk::pressKeys(const QString& title, const QStringList& keys, int delayMs)
{
    return focusAnd(title,
        QStringList { QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"),
            QString::number(delayMs) }
            + keys);
}

bool TTestDesk::holdKey(const QString& title, const QString& key, int holdMs)
{
    // xdotool's sleep takes seconds, so holdMs = 1500 becomes 1.5.
    return focusAnd(title,
        { QStringLiteral("keydown"), key, QStringLiteral("sleep"), QString::number(holdMs / 1000.0),
            QStringLiteral("keyup"), key });
}

bool TTestDesk::typeText(const QString& title, const QString& text)
{
    // Types one character every 100 ms.
    return focusAnd(
        title, { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("100"), text });
}

bool TTestDesk::clickAt(const QString& title, double x, double y)
{
    const QString window = shownWindow(title);
    QString geometry;
    if (window.isEmpty()
        || !runTool(QStringLiteral("xdotool"),
            { QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window }, &geometry))
        return false;
    QHash<QString, int> values;
    // Parses the KEY=value lines of --shell output; X, Y, WIDTH and HEIGHT are the ones used
    // below.
    for (const QString& line : geometry.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1).toInt());
    // x and y are fractions of the window. With X = 100, WIDTH = 400 and x = 0.25, the click lands
    // at 200; the result is truncated toward zero.
    const int atX = values.value(QStringLiteral("X")) + int(values.value(QStringLiteral("WIDTH")) * x);
    const int atY = values.value(QStringLiteral("Y")) + int(values.value(QStringLiteral("HEIGHT")) * y);
    return runTool(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(atX), QString::number(atY),
            QStringLiteral("click"), QStringLiteral("1") });
}

bool TTestDesk::movePointer(int x, int y)
{
    return runTool(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x), QString::number(y) });
}

QImage TTestDesk::grabScreen()
{
    if (ToolPath("import").isEmpty())
        return {};
    // PPM: written and read in a fraction of the time a PNG takes.
    const QString file = m_root + QStringLiteral("/screen-%1.ppm").arg(++m_grabs);
    // The counter gives each grab its own file name, and the file is removed once read.
    if (!runTool(QStringLiteral("import"), { QStringLiteral("-window"), QStringLiteral("root"), file }))
        return {};
    // Every grab is converted to RGB32, so consecutive grabs compare in the same format.
    const QImage screen = QImage(file).convertToFormat(QImage::Format_RGB32);
    QFile::remove(file);
    return screen;
}

QImage TTestDesk::steadyScreen(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QImage last = grabScreen();
    int same = 1;
    // Needs three identical grabs in a row, about 200 ms apart. Returns a null image on timeout or
    // when grabbing fails.
    while (!last.isNull() && same < 3 && !deadline.hasExpired()) {
        // A predicate that is never true just runs this process's events for 200 ms.
        RunEventsUntil([] { return false; }, 200);
        const QImage next = grabScreen();
        same = next == last ? same + 1 : 1;
        last = next;
    }
    return same >= 3 ? last : QImage();
}

QDBusMessage TTestDesk::callItem(
    const QString& path, const QString& interface, const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_watcher->LastItem(), path, interface, method);
    call.setArguments(arguments);
    // A blocking call to the service last registered with the watcher, waiting up to kToolMs.
    return QDBusConnection(m_busName).call(call, QDBus::Block, kToolMs);
}

bool TTestDesk::trayIconHasPicture()
{
    const QDBusMessage reply = callItem(QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        { QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("IconPixmap") });
    // An error reply or a reply without arguments counts as no picture.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // a(iiay): the picture in one or more sizes.
    const QDBusArgument pictures
        = reply.arguments().first().value<QDBusVariant>().variant().value<QDBusArgument>();
    bool painted = false;
    pictures.beginArray();
    while (!pictures.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray argb;
        pictures.beginStructure();
        pictures >> width >> height >> argb;
        pictures.endStructure();
        // A picture counts only when its byte count is width × height × 4; a 22 × 22 picture needs
        // 1936 bytes.
        painted = painted || (width > 0 && height > 0 && argb.size() == qsizetype(width) * height * 4);
    }
    pictures.endArray();
    return painted;
}

bool TTestDesk::clickTrayIcon()
{
    // Activate with the coordinates 0, 0; true only for a normal reply.
    return callItem(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
               QStringLiteral("Activate"), { 0, 0 })
               .type()
        == QDBusMessage::ReplyMessage;
}

bool TTestDesk::clickTrayMenuItem(const QString& caption)
{
    // Asks for the whole menu from the root (parent 0, depth -1) with no property filter. The
    // layout is the reply's second argument.
    const QDBusMessage layout = callItem(QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
        QStringLiteral("GetLayout"), { 0, -1, QStringList() });
    if (layout.type() != QDBusMessage::ReplyMessage || layout.arguments().size() < 2)
        return false;
    QHash<QString, int> byCaption;
    ReadMenuLayout(layout.arguments().at(1).value<QDBusArgument>(), byCaption);
    if (!byCaption.contains(caption))
        return false;
    // The menu's messages are answered only after the click's effect; a quit may leave none.
    QDBusMessage click = QDBusMessage::createMethodCall(m_watcher->LastItem(), QStringLiteral("/MenuBar"),
        QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
    // The Event arguments: the item's id, "clicked", a variant of data and a timestamp of 0.
    click.setArguments({ byCaption.value(caption), QStringLiteral("clicked"),
        QVariant::fromValue(QDBusVariant(QVariant(0))), 0u });
    // Sent without waiting, so true means only that the message was queued on the bus.
    return QDBusConnection(m_busName).send(click);
}
