// The reader: an EXE book opens its own book; a plain reader takes its book from the command
// line or the open dialog, records it, and either hands it to a running reader or shows it.
#include "frmbookinfo.h"
#include "frmmain.h"
#include "guiapplication.h"
#include "guiinit.h"
#include "messagebox.h"
#include "programtable.h"
#include "settings.h"
#include "startup.h"

#include <QApplication>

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
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const ReaderStartResult result = RunReaderStart(arguments, start);
    switch (result.start) {
    case ReaderStart::ExeBookWindow:
    case ReaderStart::OwnWindow:
        break;
    case ReaderStart::Dropped:
        return 1;
    case ReaderStart::HandedOff:
    case ReaderStart::HandedToMaker:
    case ReaderStart::NoPath:
        return 0;
    }

    TFrm_main window(result.startPath, result.start == ReaderStart::ExeBookWindow);
    if (!window.FormCreate())
        return window.ExitCode();
    window.ShowAsSet();
    const int code = QApplication::exec();
    return window.QuitRequested() ? window.ExitCode() : code;
}
