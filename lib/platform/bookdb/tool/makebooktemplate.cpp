// Build step: writes the empty book template "Corvane.dll" from the schema definition.
//   makebooktemplate <output file>
//   makebooktemplate --sample <output file>   a small fixed book for tests and demonstrations
#include "bookschema.h"
#include "bookvalue.h"
#include "samplebook.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const bool sample = argc == 3 && std::strcmp(argv[1], "--sample") == 0;
    if (argc != 2 && !sample) {
        std::fprintf(stderr, "usage: makebooktemplate [--sample] <output file>\n");
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[argc - 1]);
    if (sample) {
        QCoreApplication app(argc, argv); // picture writing looks for image plugins
        QFile::remove(output);
        try {
            if (WriteSampleBook(output))
                return 0;
        } catch (const BookDbError& e) {
            std::fprintf(stderr, "makebooktemplate: %s\n", e.what());
        }
        QFile::remove(output);
        return 1;
    }
    QString error;
    if (!MakeBookTemplate(output, &error)) {
        std::fprintf(stderr, "makebooktemplate: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
