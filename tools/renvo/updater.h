#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The updater's work: put the executables the shell downloaded (Name + ".ex_" in the application
// folder) in place of the programs, closing and restarting those that run, and record the new
// versions. Nothing is installed unless the version file the shell kept in "Ver/" carries a valid
// signature and gives the downloaded file's SHA-256.

// Splits a list as string lists read comma text: commas and blanks (any byte up to the space)
// separate items; an item in double quotes may hold them, "" inside quotes being one quote.
// A comma followed by another comma or by the end gives an empty item.
QStringList SplitCommaText(const QString& text);

// Writes bytes to a temporary file beside target, mode 0755, flushed to disk, and renames it over
// target (a running program keeps its old file). False with *error set when any step fails; target
// is then untouched.
bool InstallProgramFile(const QByteArray& bytes, const QString& target, QString* error = nullptr);

struct UpdaterHooks
{
    // Defaults: ShowUserMessage; QProcess::startDetached in the application folder.
    std::function<void(const QString& text)> showMessage;
    std::function<bool(const QString& executable)> startProgram;
    // How long a program asked to close may take before its update is given up.
    int closeWaitMs = 10000;
};

// arguments: the updater's command-line arguments without its own name: the program names and
// the version texts, each a comma text. Reports each failure to the user and goes on with the next.
void ReplaceProgramFiles(
    const QStringList& arguments, const QString& appFolder, const UpdaterHooks& hooks = {});
