#pragma once

#include <QString>

// A private sound server for the tests that play sound: PulseAudio with one null sink, listening
// in this test process's own runtime folder, so music, speech and the page-turn sounds really
// play on a machine without a sound card and no test shares a server with another.

// Called (through soundtests.cpp, which a test program built with SOUND links) before main runs.
void RequestTestSoundServer();

// Starts the server when one was requested: its socket in runtimeFolder, PULSE_SERVER pointing
// at it for this process and the children it starts. The server ends with this process (also
// when the process dies). False, with *error, when it was requested and could not start.
bool StartRequestedSoundServer(const QString& runtimeFolder, QString* error);

// Ends the server started above, if any.
void StopTestSoundServer();
