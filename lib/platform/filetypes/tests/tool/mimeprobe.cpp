// Test helper: prints the MIME type QMimeDatabase gives each named file, one per line, as a
// desktop program started now would see it.
#include <QCoreApplication>
#include <QMimeDatabase>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QMimeDatabase db;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        std::printf(
            "%s\n", qPrintable(db.mimeTypeForFile(arguments[i], QMimeDatabase::MatchExtension).name()));
    return 0;
}
