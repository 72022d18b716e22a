/*
 * Turns each password into its raw SQLCipher key once per process and formats it as the x'hex' key
 * spec.
 */
#include "bookkeys.h"

#include "bookpasswords.h"

#include <QCryptographicHash>

namespace {

QByteArray DeriveKey(const char* password)
{
    return QCryptographicHash::hash(QByteArray(password), QCryptographicHash::Sha256);
}

} // namespace

const QByteArray& BookRawKey(BookKey key)
{
    // Function statics: thread-safe initialisation, computed on first use only.
    static const QByteArray bookKey = DeriveKey(kBookDatabasePassword);
    static const QByteArray albumKey = DeriveKey(kAlbumDatabasePassword);
    return key == BookKey::Album ? albumKey : bookKey;
}

QByteArray BookRawKeySpec(BookKey key)
{
    QByteArray keyText = "x'";
    // The 32-byte hash becomes 64 hex digits between x' and '.
    keyText += BookRawKey(key).toHex();
    keyText += '\'';
    return keyText;
}
