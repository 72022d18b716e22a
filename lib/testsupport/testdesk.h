#pragma once

// A desktop of its own for process tests that need one: an X server (Xvfb), a session bus with a
// notification area that the test plays (the StatusNotifierWatcher a desktop's tray runs), the
// keys, clicks and pointer moves a person makes (xdotool), the screen as it shows (ImageMagick's
// import of the root window: the X server's pixels, not a widget's own rendering), and the tray
// icons as the desktop's tray reads and clicks them (over the bus).

#include "xserver.h"

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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

class TTestDesk
{
public:
    // The desk's files (the bus socket, the screen pictures) go in a test folder named name.
    explicit TTestDesk(const QString& name);
    virtual ~TTestDesk();
    TTestDesk(const TTestDesk&) = delete;
    TTestDesk& operator=(const TTestDesk&) = delete;

    // False, with why(), when the display or the bus could not be made.
    bool ready() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }
    QString folder() const { return m_root; }

    // base for a program started on this desk: its display (xcb) and bus, under no desktop of a
    // known kind, so Qt takes its own notification-area road, not a desktop's plug-in.
    QProcessEnvironment environment(QProcessEnvironment base) const;
    TTrayWatcher& trayWatcher() { return *m_watcher; }

    // The X window of the shown top-level window with exactly this title, "" when none.
    QString shownWindow(const QString& title);
    // Focuses the window with that title and presses the keys ("ctrl+q", "Return", ...), 100 ms
    // apart, or delayMs apart.
    bool pressKeys(const QString& title, const QStringList& keys, int delayMs = 100);
    // Focuses the window with that title and holds the key down for holdMs: the X server repeats
    // it as a held key does.
    bool holdKey(const QString& title, const QString& key, int holdMs);
    // Focuses the window with that title and types the text.
    bool typeText(const QString& title, const QString& text);
    // A left click at a place of the window given as fractions of its width and height.
    bool clickAt(const QString& title, double x, double y);
    // The pointer to a point of the screen.
    bool movePointer(int x, int y);

    // The whole screen as the X server holds it; null when it cannot be read (import missing).
    QImage grabScreen();
    // Waits until the screen holds still (the same pixels in three reads in a row) and returns
    // it; null when it has not held still within timeoutMs.
    QImage steadyScreen(int timeoutMs);

    // The last registered tray icon as the notification area sees it.
    bool trayIconHasPicture();
    // A left click on that tray icon.
    bool clickTrayIcon();
    // The item of that tray icon's menu with this caption, clicked.
    bool clickTrayMenuItem(const QString& caption);

protected:
    void setWhy(const QString& why) { m_why = why; }

private:
    bool runTool(const QString& program, const QStringList& arguments, QString* output = nullptr);
    bool focusAnd(const QString& title, const QStringList& command);
    QDBusMessage callItem(
        const QString& path, const QString& interface, const QString& method, const QVariantList& arguments);

    QString m_root;
    QString m_why;
    QString m_busAddress;
    QString m_busName;
    TestXServer m_x;
    QProcess m_bus;
    std::unique_ptr<TTrayWatcher> m_watcher;
    int m_grabs = 0;
};
