// Startel: associates the book file types with the reader beside it, silently. An installer may
// test the exit code: 0 when both types were registered, 1 otherwise.
#include "registrar.h"
#include "settings.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Startel"));
    return RunFileTypeRegistrar(GetAppFolder()) ? 0 : 1;
}
