#pragma once

#include "ansistring.h"

#include <QString>

// One background-music item of a book, as the music dialog lists it and the table Medias
// stores it (url, Caption, and the file's bytes in Media when embedded). Writing it into a book
// belongs to the book database layer.
struct TMediaReco
{
    AnsiString FileName; // a local file path or a web address
    AnsiString Caption;
    bool Embed = false; // store the file's bytes in the book
};

// The folder the reader extracts embedded music to: the user data folder + "media~/"; empty when
// there is no user data folder. Not created here.
QString GetMediaTempFolder();
