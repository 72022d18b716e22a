#include "gbkscan.h"

GbkScan::GbkScan(const AnsiString& text)
    : GbkScan(text.constData(), text.size())
{
}

GbkScan::GbkScan(const char* data, qsizetype size)
    : m_kinds(size_t(size), Single)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < size; ++i) {
        if (isLeadValue(bytes[i])) {
            m_kinds[size_t(i)] = Lead;
            if (i + 1 < size)
                m_kinds[size_t(++i)] = Trail;
        }
    }
}

namespace {
// Scans only as far as needed: the answer for byte pos depends on the bytes before it.
bool CharStartsAt(const char* data, qsizetype pos)
{
    qsizetype i = 0;
    while (i < pos)
        i += GbkScan::isLeadValue(static_cast<unsigned char>(data[i])) ? 2 : 1;
    return i == pos;
}

char FoldLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

char FoldUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c;
}

template <typename Fold> AnsiString FoldSingles(const AnsiString& text, Fold fold)
{
    // A text that folds to itself is handed back shared: the INI indexes fold every name they
    // meet, and nearly all are folded already.
    const char* in = text.constData();
    const qsizetype n = text.size();
    qsizetype first = 0;
    while (first < n) {
        if (GbkScan::isLeadValue(static_cast<unsigned char>(in[first])))
            first += 2;
        else if (fold(in[first]) != in[first])
            break;
        else
            ++first;
    }
    if (first >= n)
        return text;
    AnsiString out = text;
    char* p = out.data();
    for (qsizetype i = first; i < n; ++i) {
        if (GbkScan::isLeadValue(static_cast<unsigned char>(p[i])))
            ++i;
        else
            p[i] = fold(p[i]);
    }
    return out;
}
} // namespace

AnsiString AnsiCut(const AnsiString& text, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return {};
    if (text.size() <= maxBytes)
        return text;
    return text.left(CharStartsAt(text.constData(), maxBytes) ? maxBytes : maxBytes - 1);
}

bool AnsiSameText(const AnsiString& a, const AnsiString& b)
{
    if (a.size() != b.size())
        return false;
    // Equal prefixes keep both texts in the same scanner state, so a's state serves both.
    const qsizetype n = a.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char ca = a[i];
        if (GbkScan::isLeadValue(static_cast<unsigned char>(ca))) {
            if (ca != b[i] || (i + 1 < n && a[i + 1] != b[i + 1]))
                return false;
            ++i;
        } else if (FoldLower(ca) != FoldLower(b[i])) {
            return false;
        }
    }
    return true;
}

AnsiString AnsiLowerCase(const AnsiString& text)
{
    return FoldSingles(text, FoldLower);
}

AnsiString AnsiUpperCase(const AnsiString& text)
{
    return FoldSingles(text, FoldUpper);
}

qsizetype AnsiCharCount(const AnsiString& text)
{
    qsizetype count = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++count)
        i += GbkScan::isLeadValue(static_cast<unsigned char>(text[i])) ? 2 : 1;
    return count;
}
