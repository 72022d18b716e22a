#pragma once

#include "dictionaries.h"

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>

// What the dictionary window knows apart from its widgets: the current word, the word history
// (newest first, for the life of the window), the chosen dictionary and its hosts. The window
// mirrors this into its boxes and browser.
class DicterSession
{
public:
    explicit DicterSession(DictionaryHosts hosts = BuiltInDictionaryHosts());

    const DictionaryHosts& Hosts() const { return m_hosts; }

    const QString& CurrentWord() const { return m_word; }
    // Typing changes the word and nothing else.
    void SetCurrentWord(const QString& word) { m_word = word; }

    int Dictionary() const { return m_dictionary; }
    // Indexes outside the table are ignored.
    void SetDictionary(int index);

    const QStringList& History() const { return m_history; }

    struct Outcome
    {
        enum Kind {
            Nothing, // empty word: nothing happens
            NoHost, // the chosen dictionary has no usable host: nothing is contacted
            Navigate, // go to url
        } kind
            = Nothing;
        QUrl url;
        int dictionary = 0;
        // The word was new and now stands at the top of the history.
        bool addedToHistory = false;
    };

    // The query: an empty word does nothing; a word not yet in the history goes to its top; then
    // the chosen dictionary's address for the word.
    Outcome Query();

    // Choosing a history item: it becomes the current word, then the query.
    Outcome QueryHistoryItem(int index);

    // The text that says why nothing was asked, for the NoHost outcome.
    QString NoHostMessage() const;

private:
    DictionaryHosts m_hosts;
    QString m_word;
    int m_dictionary = 0;
    QStringList m_history;
};
