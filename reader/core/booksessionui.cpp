/*
 * Default window hooks: messages are only logged through FromAnsi, and each question is logged and
 * answered No.
 */
#include "booksessionui.h"

#include <QDebug>

void BookSessionUi::ShowMessage(const AnsiString& text)
{
    qInfo().noquote() << FromAnsi(text);
}

void BookSessionUi::ShowError(const AnsiString& text)
{
    qWarning().noquote() << FromAnsi(text);
}

bool BookSessionUi::Confirm(const AnsiString& text)
{
    qInfo().noquote() << FromAnsi(text) << "-> No";
    return false;
}

BookSessionUi& HeadlessBookSessionUi()
{
    // Built on the first call; every caller shares this one instance.
    static BookSessionUi ui;
    return ui;
}
