#pragma once

#include <QApplication>
#include <QString>

// The application object of every program with windows. An error that escapes the handler of a
// user's action (a click, a key, a timer) ends that action with a message instead of ending the
// program: the handlers guard what they know (a damaged book says so), this catches the rest.
// With TAVIO_WINDOW_LOG naming a file, the class of every window shown is appended to it, one a
// line, for the process tests, which see no screen.
class TavioApplication : public QApplication
{
public:
    TavioApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    QString m_windowLog;
};

// "操作出错，没有完成。"
QString FailedActionText();
