#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// The keys and default values of file types and shell verbs, in one UTF-8 file of our own.
// Key paths use "\" between parts, as the programs spell them ("Tavio file\shell\open"), and
// are compared with ASCII letters case-blind. A key exists when it was set or lies above one
// that was (setting "a\b\c" creates "a" and "a\b").
class ShellKeyStore
{
public:
    explicit ShellKeyStore(QString fileName);

    // A missing file is an empty store. False when the file exists but cannot be read.
    bool Load();
    // Writes beside the file and renames over it. False when it cannot be written.
    bool Save() const;

    bool Contains(const QString& key) const;
    // Empty for a key without a value of its own.
    QString Value(const QString& key) const;
    void SetValue(const QString& key, const QString& value);
    // Removes the key and every key below it. False when the key does not exist.
    bool RemoveTree(const QString& key);
    // The first parts of every key, each once, as first spelled.
    QStringList TopLevelKeys() const;

    const QString& FileName() const { return m_fileName; }

    // The form keys are compared in: "\" runs collapsed, no leading or trailing "\", ASCII lower case.
    static QString FoldKey(const QString& key);

private:
    struct Entry
    {
        QString key; // as first spelled
        QString value;
        bool hasValue = false;
    };
    QString m_fileName;
    QMap<QString, Entry> m_entries; // by folded key
};
