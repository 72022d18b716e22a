#pragma once

// Pembry as a person meets it on a desktop, for process tests: a desk of its own (TTestDesk: its
// X server, its session bus with the notification area that the test plays, keys and clicks by
// xdotool) and Pembry started on it from a copy in an application folder of its own.

#include "testdesk.h"

#include <QProcess>
#include <QString>

class PembryDesk : public TTestDesk
{
public:
    explicit PembryDesk(const QString& name);
    ~PembryDesk() override;

    QString appFolder() const { return m_app; }

    // Starts Pembry; true once its window shows and its tray icon has registered.
    bool start();
    // The environment of a program on this desk (its display and bus): Pembry's, and that of
    // another program of the family a test starts there.
    QProcessEnvironment environment() const;
    // Waits for Pembry to end by itself; true when it ended normally with exit code 0.
    bool waitForEnd(int timeoutMs);
    bool running() const { return m_pembry.state() != QProcess::NotRunning; }
    // SIGTERM to Pembry, as the desktop session sends it at log-out.
    void terminate() { m_pembry.terminate(); }
    QString output() const { return m_output; }

private:
    QString m_app;
    QProcess m_pembry;
    QString m_output;
};
