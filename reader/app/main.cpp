// The reader: an EXE book opens its own book; a plain reader takes its book from the command
// line or the open dialog, records it, and either hands it to a running reader or shows it.
#include "frmbookinfo.h"
#include "frminfo.h"
#include "frmmain.h"
#include "guiapplication.h"
#include "guiinit.h"
#include "handoff.h"
#include "messagebox.h"
#include "nativepath.h"
#include "pageview.h"
#include "programtable.h"
#include "settings.h"
#include "singleinstance.h"
#include "startup.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <memory>

namespace {

// The two steps of the start that show a window.
class ReaderDesktopStart : public SystemStartEnvironment
{
public:
    void ShowExeBookInfo(const ExeBookTrailer& trailer) override { splash.reset(::ShowExeBookInfo(trailer)); }
    QString AskStartPath() override
    {
        return AskOpenFileName(nullptr, QStringLiteral("请打开Tavio书"), QString(),
            QStringLiteral("Tavio书 (*.pfq *.lhh *.txt)"));
    }
    std::unique_ptr<TFrm_BookInfo> splash;

protected:
    void WaitingForClosingReader(bool waiting) override
    {
        if (waiting) {
            ShowInfoWindow(QStringLiteral("上一个Tavio正在关闭，稍候..."));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        } else {
            CloseInfoWindow();
        }
    }
};

// For the opening benchmark, which times the whole process: with TAVIO_READER_PAINT_LOG naming a
// file, the first paint of the page view appends a line to it and the reader quits.
class FirstPaintQuit : public QObject
{
public:
    explicit FirstPaintQuit(QString log)
        : m_log(std::move(log))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            // Queued: the paint this event starts is done before the line is written.
            QTimer::singleShot(0, this, [this] {
                QFile file(m_log);
                if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                    file.write("painted\n");
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_log;
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    TavioApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavio"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tavio"));
    LibInit(kProgramReader);
    GuiLibInit();

    ReaderDesktopStart start;
    // By their bytes: a book named in GBK is a path Qt's own reading would lose.
    const ReaderStartResult result = RunReaderStart(NativeArguments(argc, argv), start);
    switch (result.start) {
    case ReaderStart::ExeBookWindow:
    case ReaderStart::OwnWindow:
        break;
    case ReaderStart::Alone:
        ShowMessage(NoHandOffText(true));
        break;
    case ReaderStart::Dropped:
        ShowMessage(
            QStringLiteral("正在运行的Tavio没有回应，没有打开这本书：\n") + DisplayPath(result.startPath));
        return 1;
    case ReaderStart::PathTooLong:
        ShowMessage(PathNotHandedOverText(kProgramReader, result.startPath));
        return 1;
    case ReaderStart::HandedOff:
    case ReaderStart::HandedToMaker:
    case ReaderStart::NoPath:
        return 0;
    }

    const bool exeBook = result.start == ReaderStart::ExeBookWindow;
    TFrm_main window(exeBook ? QCoreApplication::applicationFilePath() : result.startPath, exeBook);
    // Caught before the book opens: a signal while it is opened (or its schema brought up to
    // date) closes the reader once the open is done, never halfway through a write.
    app.WatchTerminateSignals(&window, [&window] { window.EndSession(); });
    if (!window.FormCreate())
        return window.ExitCode();
    std::unique_ptr<FirstPaintQuit> paintQuit;
    if (const QString log = qEnvironmentVariable("TAVIO_READER_PAINT_LOG"); !log.isEmpty()) {
        if (TPageView* view = window.findChild<TPageView*>()) {
            paintQuit = std::make_unique<FirstPaintQuit>(log);
            view->installEventFilter(paintQuit.get());
        }
    }
    window.ShowAsSet();
    const int code = QApplication::exec();
    return window.QuitRequested() ? window.ExitCode() : code;
}
