// Build step: writes the empty book template "Corvane.dll" from the schema definition.
#include "bookschema.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makebooktemplate <output file>\n");
        return 2;
    }
    QString error;
    if (!MakeBookTemplate(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "makebooktemplate: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
