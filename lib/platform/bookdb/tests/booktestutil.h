#pragma once

#include <QProcess>
#include <QString>

// Shared by the book database tests: real book files in test folders, and a second process that
// holds a book open.

// A fresh empty book (the template) at folder/name.
QString MakeEmptyBook(const QString& folder, const QString& name);
// The fixed sample book at folder/name.
QString MakeSampleBook(const QString& folder, const QString& name);
// The committed fixture book (written once by "makebooktemplate --sample").
QString FixtureBookPath();

// Runs bookholder on a book; holds it open until destroyed.
class BookHolderProcess
{
public:
    BookHolderProcess(const QString& path, const char* mode);
    ~BookHolderProcess();
    // "open", "writing" or "fail <reason>"
    QString status() const { return m_status; }
    // Ends the holder at once with SIGKILL, as a program killed in the middle of its work.
    void kill();

private:
    QProcess m_process;
    QString m_status;
};

// Runs a program of the test folder and returns its standard output; exitCode receives its status.
QByteArray RunTool(const QString& program, const QStringList& arguments, int* exitCode);
