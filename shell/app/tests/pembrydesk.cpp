#include "pembrydesk.h"

#include "handoff.h"
#include "programtable.h"
#include "testsupport.h"
#include "xserver.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

constexpr int kStartMs = 120000; // a sanitizer build starts slowly
constexpr int kToolMs = 30000;

QString ToolPath(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Every item of a menu layout (id, properties, children) by its caption.
void ReadMenuLayout(const QDBusArgument& layout, QHash<QString, int>& byCaption)
{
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

void TTrayWatcher::RegisterStatusNotifierItem(const QString& service)
{
    m_items.append(service);
    Q_EMIT StatusNotifierItemRegistered(service);
}

PembryDesk::PembryDesk(const QString& name)
    : m_root(MakeTestFolder(name))
    , m_app(m_root + QStringLiteral("/app"))
    , m_busName(QStringLiteral("pembry-desk-") + name)
{
    QObject::connect(&m_pembry, &QProcess::readyRead, &m_pembry,
        [this] { m_output += QString::fromLocal8Bit(m_pembry.readAll()); });
    const QString built = QFileInfo(QStringLiteral(TAVIO_PEMBRY)).absolutePath();
    QDir().mkpath(m_app);
    if (!QFile::copy(QStringLiteral(TAVIO_PEMBRY), m_app + QStringLiteral("/Pembry"))
        || !CopyTestTree(built + QStringLiteral("/skin"), m_app + QStringLiteral("/skin"))) {
        m_why = QStringLiteral("cannot copy Pembry into ") + m_app;
        return;
    }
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

    m_bus.start(ToolPath("dbus-daemon"),
        { QStringLiteral("--config-file=/usr/share/dbus-1/session.conf"), QStringLiteral("--nofork"),
            QStringLiteral("--print-address=1"),
            QStringLiteral("--address=unix:path=") + m_root + QStringLiteral("/bus") });
    m_busAddress = FirstOutputLine(m_bus, kToolMs);
    QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, m_busName);
    m_watcher = std::make_unique<TTrayWatcher>();
    if (m_busAddress.isEmpty() || !bus.isConnected()
        || !bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), m_watcher.get(),
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                | QDBusConnection::ExportAllSignals)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        m_why = QStringLiteral("the session bus or its notification area did not start");
        return;
    }
}

PembryDesk::~PembryDesk()
{
    StopChildProcess(m_pembry);
    QDBusConnection::disconnectFromBus(m_busName);
    StopChildProcess(m_bus);
}

bool PembryDesk::start()
{
    if (!ready())
        return false;
    m_watcher->Forget();
    m_output.clear();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_x.display());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    // A desktop of no known kind: Qt's own notification-area road, not a desktop's plug-in.
    for (const char* name : { "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
             "WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID" })
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    m_pembry.setProcessEnvironment(env);
    m_pembry.setProcessChannelMode(QProcess::MergedChannels);
    m_pembry.start(m_app + QStringLiteral("/Pembry"), {});
    if (!m_pembry.waitForStarted(kToolMs)) {
        m_output = QStringLiteral("Pembry did not start: ") + m_pembry.errorString();
        return false;
    }
    // The hand-off and the tray icon come up with the window, which shows last.
    const bool up = RunEventsUntil(
        [this] {
            return !running()
                || (!FindProgramWindow(kProgramShell).isEmpty() && !m_watcher->LastItem().isEmpty()
                    && !shownWindow(QStringLiteral("Pembry")).isEmpty());
        },
        kStartMs);
    if (up && running())
        return true;
    // What a failing test reports.
    if (!running())
        m_output += QStringLiteral("\nPembry ended, exit code %1").arg(m_pembry.exitCode());
    else if (FindProgramWindow(kProgramShell).isEmpty())
        m_output += QStringLiteral("\nno hand-off window");
    else if (m_watcher->LastItem().isEmpty())
        m_output += QStringLiteral("\nno tray icon registered");
    else
        m_output += QStringLiteral("\nno window titled Pembry is shown");
    return false;
}

bool PembryDesk::waitForEnd(int timeoutMs)
{
    RunEventsUntil([this] { return !running(); }, timeoutMs);
    if (running())
        return false;
    return m_pembry.exitStatus() == QProcess::NormalExit && m_pembry.exitCode() == 0;
}

bool PembryDesk::runTool(const QString& program, const QStringList& arguments, QString* output)
{
    return RunXTool(m_x.display(), program, arguments, output);
}

QString PembryDesk::shownWindow(const QString& title)
{
    QString found;
    const QString pattern = QLatin1Char('^') + QRegularExpression::escape(title) + QLatin1Char('$');
    if (!runTool(QStringLiteral("xdotool"),
            { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern },
            &found))
        return {};
    return found.section(QLatin1Char('\n'), 0, 0).trimmed();
}

bool PembryDesk::pressKeys(const QString& title, const QStringList& keys)
{
    const QString window = shownWindow(title);
    return !window.isEmpty()
        && runTool(QStringLiteral("xdotool"),
            QStringList { QStringLiteral("windowfocus"), QStringLiteral("--sync"), window,
                QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"),
                QStringLiteral("100") }
                + keys);
}

bool PembryDesk::typeText(const QString& title, const QString& text)
{
    const QString window = shownWindow(title);
    return !window.isEmpty()
        && runTool(QStringLiteral("xdotool"),
            { QStringLiteral("windowfocus"), QStringLiteral("--sync"), window, QStringLiteral("type"),
                QStringLiteral("--delay"), QStringLiteral("100"), text });
}

bool PembryDesk::clickAt(const QString& title, double x, double y)
{
    const QString window = shownWindow(title);
    const QRect geometry = window.isEmpty() ? QRect() : XWindowGeometry(m_x.display(), window);
    if (geometry.isNull())
        return false;
    const int atX = geometry.x() + int(geometry.width() * x);
    const int atY = geometry.y() + int(geometry.height() * y);
    return runTool(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(atX), QString::number(atY),
            QStringLiteral("click"), QStringLiteral("1") });
}

QDBusMessage PembryDesk::callItem(
    const QString& path, const QString& interface, const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(m_watcher->LastItem(), path, interface, method);
    call.setArguments(arguments);
    return QDBusConnection(m_busName).call(call, QDBus::Block, kToolMs);
}

bool PembryDesk::trayIconHasPicture()
{
    const QDBusMessage reply = callItem(QStringLiteral("/StatusNotifierItem"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        { QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("IconPixmap") });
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
        painted = painted || (width > 0 && height > 0 && argb.size() == qsizetype(width) * height * 4);
    }
    pictures.endArray();
    return painted;
}

bool PembryDesk::clickTrayIcon()
{
    return callItem(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
               QStringLiteral("Activate"), { 0, 0 })
               .type()
        == QDBusMessage::ReplyMessage;
}

bool PembryDesk::clickTrayMenuItem(const QString& caption)
{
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
    click.setArguments({ byCaption.value(caption), QStringLiteral("clicked"),
        QVariant::fromValue(QDBusVariant(QVariant(0))), 0u });
    return QDBusConnection(m_busName).send(click);
}
