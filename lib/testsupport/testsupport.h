#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// The temporary folder that stands in for HOME in this test process; XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_RUNTIME_DIR and the documents folder lie inside it.
QString TestHomeFolder();

// A fresh empty folder inside the test's home, removed with it when the process ends.
QString MakeTestFolder(const QString& name);

// Where a test may leave pictures worth a look: build folder/test-output (or $TAVIO_TEST_OUTPUT_DIR).
QString TestOutputFolder();

// Small file helpers for fixtures.
void WriteTestFile(const QString& path, const QByteArray& bytes);
QByteArray ReadTestFile(const QString& path);

// GBK bytes of a UTF-8 literal, for fixtures written in source as Chinese text.
QByteArray Gbk(const char* utf8);

// Runs the event loop (deferred deletes too) until done() holds or timeoutMs has passed; returns
// whether it held.
bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs = 10000);
