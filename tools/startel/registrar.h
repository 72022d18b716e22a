#pragma once

#include <QString>

// What the registrar does: when the user may register file types, the book files ".lhh" and
// ".pfq" are associated with the reader of appFolder. True when both were registered; false when
// the user may not, or a registration failed (the program ignores it either way).
bool RunFileTypeRegistrar(const QString& appFolder);
