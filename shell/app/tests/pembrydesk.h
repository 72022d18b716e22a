#pragma once

// Pembry as a person meets it on a desktop, for process tests: an X server of its own (Xvfb), a
// session bus of its own with a notification area that the test plays (the StatusNotifierWatcher
// a desktop's tray runs), Pembry started on them from a copy in an application folder of its own,
// the keys and clicks a person makes (xdotool), and the tray's icon and menu as the desktop's tray
// reads and clicks them (over the bus).

#include "xserver.h"

#include <QDBusConnection>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The notification area's end of the bus: tray icons register here.
class TTrayWatcher : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
public:
    using QObject::QObject;
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }
    QStringList RegisteredStatusNotifierItems() const { return m_items; }
    // The bus name of the last icon that registered.
    QString LastItem() const { return m_items.isEmpty() ? QString() : m_items.last(); }
    void Forget() { m_items.clear(); }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString&) { }

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

class PembryDesk
{
public:
    explicit PembryDesk(const QString& name);
    ~PembryDesk();
    PembryDesk(const PembryDesk&) = delete;
    PembryDesk& operator=(const PembryDesk&) = delete;

    // False, with why(), when the display, the bus or the copy of Pembry could not be made.
    bool ready() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }
    QString appFolder() const { return m_app; }

    // Starts Pembry; true once its window shows and its tray icon has registered.
    bool start();
    // Waits for Pembry to end by itself; true when it ended normally with exit code 0.
    bool waitForEnd(int timeoutMs);
    bool running() const { return m_pembry.state() != QProcess::NotRunning; }
    // SIGTERM to Pembry, as the desktop session sends it at log-out.
    void terminate() { m_pembry.terminate(); }
    QString output() const { return m_output; }

    // The X window of the shown top-level window with exactly this title, "" when none.
    QString shownWindow(const QString& title);
    // Focuses the window with that title and presses the keys ("ctrl+q", "Return", ...).
    bool pressKeys(const QString& title, const QStringList& keys);
    // Focuses the window with that title and types the text.
    bool typeText(const QString& title, const QString& text);
    // A left click at a place of the window given as fractions of its width and height.
    bool clickAt(const QString& title, double x, double y);

    // The tray icon as the notification area sees it.
    bool trayIconHasPicture();
    // A left click on the tray icon.
    bool clickTrayIcon();
    // The item of the tray icon's menu with this caption, clicked.
    bool clickTrayMenuItem(const QString& caption);

private:
    bool runTool(const QString& program, const QStringList& arguments, QString* output = nullptr);
    QDBusMessage callItem(
        const QString& path, const QString& interface, const QString& method, const QVariantList& arguments);

    QString m_root;
    QString m_app;
    QString m_why;
    QString m_busAddress;
    QString m_busName;
    TestXServer m_x;
    QProcess m_bus;
    QProcess m_pembry;
    QString m_output;
    std::unique_ptr<TTrayWatcher> m_watcher;
};
