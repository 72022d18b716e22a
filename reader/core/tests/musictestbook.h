#pragma once

#include "ansistring.h"

#include <QByteArray>
#include <QString>

#include <vector>

// A Medias row as a test writes it.
struct MediaRow
{
    const char* url; // UTF-8
    const char* caption; // UTF-8
    QByteArray audio; // empty: NULL
};

// Appends rows to table Medias of the book at path, in order.
void AddMediaRows(const QString& path, const std::vector<MediaRow>& rows);
