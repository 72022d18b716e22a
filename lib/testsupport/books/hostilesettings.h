#pragma once

// Settings files ("Tavio.ini") made against the programs' start, kept with the hostile books so
// that every program's tests take the same ones. Plain functions of the settings table: the
// benchmarks link them too.

#include "settings.h"

#include <QByteArray>

#include <vector>

// 100,000 sections of one key each (about 1.5 MB); the programs' own sections stand first and
// again last, where they repeat keys with other values (ShowClock=1, then ShowClock=0).
QByteArray ManySectionsSettingsFile();
// Hostile texts for the values of one kind of setting: the 32-bit edges and beyond, what is not
// a number, texts of 64 KiB, control characters, a lone GBK lead byte, times past midnight.
const std::vector<QByteArray>& HostileSettingValues(SettingKind kind);
// The number of files HostileValuesSettingsFile makes: the length of the longest list.
int HostileSettingsVariantCount();
// Every key of the settings table, in its group's section, set to value `variant` of its kind's
// list (a shorter list wraps around).
QByteArray HostileValuesSettingsFile(int variant);
// The settings' folders and files named relative to wherever a program is started:
// MyBookFolder and MakerSaveBookPath "relative-books", Recentfile1 "relative.pfq",
// recentBookMarkfile "BkMark/Tavio1.bkm", MakerPaper and MakerWallpaper under "paper/".
QByteArray RelativePathsSettingsFile();
