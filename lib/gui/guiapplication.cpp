#include "guiapplication.h"

#include "messagebox.h"

#include <QDebug>
#include <QFile>
#include <QWidget>

#include <exception>

namespace {
// While the box is up, its own event loop may meet the same fault again (a paint that fails):
// those are only logged, so one failure shows one box.
bool g_reporting = false;

void ReportFailedAction(const char* what)
{
    qWarning() << "an action failed:" << what;
    if (g_reporting)
        return;
    g_reporting = true;
    AppMessageBox(FailedActionText(), kMbOk | kMbIconError);
    g_reporting = false;
}
} // namespace

QString FailedActionText()
{
    return QStringLiteral("操作出错，没有完成。");
}

TavioApplication::TavioApplication(int& argc, char** argv)
    : QApplication(argc, argv)
    , m_windowLog(qEnvironmentVariable("TAVIO_WINDOW_LOG"))
{
}

bool TavioApplication::notify(QObject* receiver, QEvent* event)
{
    if (!m_windowLog.isEmpty() && event->type() == QEvent::Show && receiver->isWidgetType()
        && static_cast<QWidget*>(receiver)->isWindow()) {
        QFile file(m_windowLog);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(QByteArray(receiver->metaObject()->className()) + '\n');
    }
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ReportFailedAction(error.what());
    } catch (...) {
        ReportFailedAction("unknown error");
    }
    return false;
}
