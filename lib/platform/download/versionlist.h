#pragma once

#include "ansistring.h"

#include <QList>
#include <QString>

// The published versions: "i_version.txt", an INI file in GBK. Section "Sys" key "DirectDown"
// (low byte not 0: the executables may be downloaded directly); one section per program of the
// table, named as its Name, with "ver", "verAdd", "date", "Script" and "sha256" (the lower- or
// upper-case hexadecimal SHA-256 of the executable served for it).

// One program with a published version. Texts are cut (at a character boundary) to their limits.
struct TUpdateEntry
{
    static constexpr int kNameBytes = 255;
    static constexpr int kVersionBytes = 20;
    static constexpr int kNoteBytes = 50;
    static constexpr int kDescriptionBytes = 255;
    static constexpr int kDateBytes = 10;

    int Program = -1; // row of the program table
    AnsiString Name;
    AnsiString Version; // "ver"
    AnsiString VersionNote; // "verAdd": kept, never shown
    AnsiString Description; // "Script"
    AnsiString Date; // "date", "1900-01-01" when missing
    QByteArray Sha256; // lower-case hexadecimal; empty when missing or malformed
    bool Newer = false;
};

struct TVersionList
{
    qint32 DirectDown = 0;
    // The newer programs, in table order.
    QList<TUpdateEntry> Updates;
    // What the user is told about them, GBK with CR LF.
    AnsiString ListText;
    // False when a published or installed version is not a decimal number: the comparison stopped
    // there and Error says which text it was.
    bool Valid = true;
    QString Error;

    bool directDownload() const { return (DirectDown & 0xFF) != 0; }
    // Every offered program carries a well-formed SHA-256, so what is downloaded can be checked.
    bool everyUpdateHashed() const;
};

// A version as a number: decimal digits with an optional fraction after ".", an optional sign,
// blanks around; always "." whatever the locale. False for anything else.
bool ParseDecimalVersion(const AnsiString& text, double& value);

// Reads the version file's bytes and compares each program of the table with its installed version
// (ReadProgramVersion in appFolder): newer when both are set and the published one is greater as a
// number ("2.81" beats "2.8"; "2.10" is smaller than "2.9").
TVersionList ParseVersionFile(const QByteArray& fileBytes, const QString& appFolder);
