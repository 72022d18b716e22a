#pragma once

// What only a window system shows a test (where it puts a window and its pop-ups, keys into a
// window): an X server of the test's own, Xvfb with one 1280x1024 screen and no window manager,
// and the X tools a test drives it with.

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

class TestXServer
{
public:
    TestXServer();
    ~TestXServer();
    TestXServer(const TestXServer&) = delete;
    TestXServer& operator=(const TestXServer&) = delete;

    // False, with why(), when Xvfb is missing or did not start.
    bool ready() const { return m_why.isEmpty(); }
    QString why() const { return m_why; }
    // ":N", for DISPLAY.
    QString display() const { return m_display; }

private:
    QProcess m_xvfb;
    QString m_display;
    QString m_why;
};

// Runs an X client tool (xdotool, say) on display with the event loop running, so that the test's
// own windows and servers keep answering it; its standard output goes to output.
bool RunXTool(
    const QString& display, const QString& program, const QStringList& arguments, QString* output = nullptr);

// Where the X server shows the window of that id: its place on the screen and its size, as
// xdotool reads them back; a null rectangle when X knows no such window.
QRect XWindowGeometry(const QString& display, const QString& window);

// The first line a child writes to its standard output (an X display number, a bus address);
// "" when it ends or timeoutMs passes first.
QString FirstOutputLine(QProcess& process, int timeoutMs);
// Ends a child of the test: asked first, killed when it does not go.
void StopChildProcess(QProcess& process);

// A test of where the window system puts windows runs where it was started (offscreen) and ends
// with RunThisTestOnXServer(): the test runs once more in a child on an X server of its own, under
// the xcb platform, and the child's failures become its own. In that child the call does nothing,
// and OnTestXServer() is true.
bool OnTestXServer();
void RunThisTestOnXServer();
