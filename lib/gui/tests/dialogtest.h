#pragma once

// Driving modal dialogs from a test: the action runs inside the dialog's own event loop once the
// dialog is the active modal widget; a dialog that never appears fails the test instead of hanging.

#include "guiinit.h"
#include "programstart.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

inline void WhenModal(std::function<void(QWidget* modal)> action, int timeoutMs = 5000)
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    auto timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action, timeoutMs] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal dialog appeared";
        }
    });
    timer->start();
}

// Lets queued and deferred work run (deleteLater included).
inline void Pump(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Saves a picture of the widget for a person to look at.
inline void SaveShot(QWidget* widget, const QString& name)
{
    const QString folder = TestOutputFolder();
    QDir().mkpath(folder);
    widget->grab().save(folder + QLatin1Char('/') + name);
}

// GuiLibInit for one test: the message hook and the address opener it installs are taken out
// again, so later tests in the same process see no message box.
class ScopedGuiLibInit
{
public:
    ScopedGuiLibInit() { GuiLibInit(); }
    ~ScopedGuiLibInit()
    {
        SetUserMessageHook({});
        SetUrlOpener({});
    }
    ScopedGuiLibInit(const ScopedGuiLibInit&) = delete;
    ScopedGuiLibInit& operator=(const ScopedGuiLibInit&) = delete;
};
