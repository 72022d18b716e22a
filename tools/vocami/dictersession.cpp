/*
 * Keeps the dictionary window's state and turns the current word and chosen dictionary into an
 * Outcome that the window carries out. Query records the word in the history, then resolves the
 * chosen dictionary's host into a base address and builds the request address from it.
 */
#include "dictersession.h"

#include <utility>

DicterSession::DicterSession(DictionaryHosts hosts)
    : m_hosts(std::move(hosts))
{
}

void DicterSession::SetDictionary(int index)
{
    if (IsDictionaryIndex(index))
        m_dictionary = index;
}

DicterSession::Outcome DicterSession::Query()
{
    Outcome outcome;
    outcome.dictionary = m_dictionary;
    if (m_word.isEmpty())
        return outcome;
    // The history is updated before the host is checked, so a word enters it even on NoHost; a
    // repeated word keeps its place.
    if (!m_history.contains(m_word)) {
        m_history.prepend(m_word);
        outcome.addedToHistory = true;
    }
    const QUrl base = DictionaryBaseUrl(m_hosts.host[size_t(m_dictionary)]);
    if (!base.isValid()) {
        outcome.kind = Outcome::NoHost;
        return outcome;
    }
    outcome.url = BuildDictionaryUrl(m_dictionary, m_word, base);
    // A base address that is valid can still give an invalid full address; that case is reported
    // as NoHost as well.
    outcome.kind = outcome.url.isValid() ? Outcome::Navigate : Outcome::NoHost;
    return outcome;
}

DicterSession::Outcome DicterSession::QueryHistoryItem(int index)
{
    // An out-of-range index gives a Nothing outcome and leaves the current word unchanged.
    if (index < 0 || index >= m_history.size())
        return Outcome {};
    m_word = m_history[index];
    return Query();
}

QString DicterSession::NoHostMessage() const
{
    return QStringLiteral("没有设置“%1”的网址，未发出查询。请在设置文件的 [%2] 节中设置 Host%3。")
        .arg(DictionaryDisplayName(m_dictionary, m_hosts), QString::fromLatin1(kDictionarySettingsSection))
        .arg(m_dictionary);
}
