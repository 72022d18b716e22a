#pragma once

// Finding a word in the text of every page of the open book: one result per page, for the first
// line that holds the word. ASCII letters compare without case, Chinese byte for byte, and a
// match never starts or ends inside a double-byte character.

#include "ansistring.h"
#include "booksession.h"

#include <QList>
#include <QString>

#include <functional>

struct TSearchResult
{
    Tpagereco page;
    int line = 0; // 1-based
    AnsiString lineText;
    QString Caption() const; // "[%d页] 第%d行 %s..."
};

// The 1-based number of the first line of text holding word, 0 when none does.
int FindLineWithWord(const AnsiString& text, const AnsiString& word, AnsiString* lineText = nullptr);

// Every page of the session's open book in page order. keepGoing is asked between pages (the
// window lets its events run there); an error while reading ends the search with what was found.
QList<TSearchResult> SearchBookText(
    TBookSession& session, const AnsiString& word, const std::function<void()>& betweenPages = {});

QString SearchStatusText(int resultCount); // "找到 %d 个结果" or "没找到"
