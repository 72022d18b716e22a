#pragma once

#include <QString>

// A small, fixed book for tests and demonstrations: a picture cover (PNG, 48 x 64), a title page,
// three body text pages in Chinese, a bookmark on body page 2, a table-of-contents entry on body
// page 1, one pencil annotation with two points and one embedded music item.
// Every value is fixed (guid, dates), so two runs write the same rows.
// Throws BookDbError; returns false when the template cannot be written.
bool WriteSampleBook(const QString& path);

// The texts of the three body pages, UTF-8.
QString SampleBookPageText(int bodyPage);
