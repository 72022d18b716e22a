#include "updatesigning.h"

#include "programstart.h"

#include <QCryptographicHash>
#include <QHostAddress>

#include <sodium.h>

#ifndef TAVIO_UPDATE_PUBLIC_KEY
// Without a build-time key, UpdatePublicKey is empty, and checks refuse before contacting
// anything.
#define TAVIO_UPDATE_PUBLIC_KEY ""
#endif

namespace {
// The flag is separate from the key, so an override with a bad key still replaces the built-in
// one.
bool g_keyOverridden = false;
QByteArray g_key;
bool g_loopbackHttp = false;

bool SodiumReady()
{
    // Initialised once; a negative result makes every later verification fail.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool IsHexDigits(const QByteArray& text)
{
    // Empty text passes this test, so callers check the length first.
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}
} // namespace

QByteArray UpdatePublicKey()
{
    if (g_keyOverridden)
        return g_key;
    static const QByteArray built = ParseUpdatePublicKey(QByteArray(TAVIO_UPDATE_PUBLIC_KEY));
    return built;
}

void SetUpdatePublicKey(const QByteArray& key)
{
    // A key of the wrong length is stored as empty, and every verification then fails.
    g_key = key.size() == kUpdatePublicKeyBytes ? key : QByteArray();
    g_keyOverridden = true;
}

QByteArray ParseUpdatePublicKey(const QByteArray& hex)
{
    const QByteArray text = hex.trimmed();
    // For example, 64 hex digits in any case give 32 bytes; any other length gives empty.
    if (text.size() != 2 * kUpdatePublicKeyBytes || !IsHexDigits(text))
        return {};
    return QByteArray::fromHex(text);
}

QByteArray ParseUpdateSignature(const QByteArray& fileBytes)
{
    // The raw length is checked before trimming, so raw bytes that begin or end with whitespace
    // bytes stay whole.
    if (fileBytes.size() == kUpdateSignatureBytes)
        return fileBytes;
    const QByteArray text = fileBytes.trimmed();
    // 128 hex digits decode to the 64 signature bytes.
    if (text.size() == 2 * kUpdateSignatureBytes && IsHexDigits(text))
        return QByteArray::fromHex(text);
    // Strict decoding: any invalid character fails, rather than being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && decoded.decoded.size() == kUpdateSignatureBytes)
        return decoded.decoded;
    return {};
}

bool VerifyUpdateSignature(
    const QByteArray& message, const QByteArray& signatureFile, const QByteArray& publicKey)
{
    const QByteArray signature = ParseUpdateSignature(signatureFile);
    // Lengths and library start-up are checked before any pointer is handed to libsodium.
    if (signature.size() != kUpdateSignatureBytes || publicKey.size() != kUpdatePublicKeyBytes
        || !SodiumReady())
        return false;
    // libsodium returns 0 only for a valid signature.
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
               reinterpret_cast<const unsigned char*>(message.constData()), quint64(message.size()),
               reinterpret_cast<const unsigned char*>(publicKey.constData()))
        == 0;
}

QByteArray Sha256Hex(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

bool IsSha256Hex(const QByteArray& text)
{
    // Either case is accepted, but the length must be exactly 64.
    return text.size() == 64 && IsHexDigits(text);
}

void SetUpdateLoopbackHttpAllowed(bool allowed)
{
    g_loopbackHttp = allowed;
}

QUrl UpdateBaseUrl(QString* reason)
{
    // Every refusal returns an empty URL and, when asked, the reason text.
    const auto refuse = [reason](const char* utf8) {
        if (reason)
            *reason = QString::fromUtf8(utf8);
        return QUrl();
    };
    const QString host = MakerWebHost().trimmed();
    if (host.isEmpty())
        return refuse("没有设置网站地址，无法检查更新。");
    // A host given without a scheme is taken as https. Strict mode rejects malformed input instead
    // of repairing it.
    QUrl base = host.contains(QStringLiteral("://"))
        ? QUrl(host, QUrl::StrictMode)
        : QUrl(QStringLiteral("https://") + host, QUrl::StrictMode);
    if (!base.isValid() || base.host().isEmpty())
        return refuse("网站地址无效，无法检查更新。");
    if (base.scheme() != QLatin1String("https")) {
        // A host name such as "localhost" parses to no address, so only the literal loopback
        // addresses match.
        const QHostAddress address(base.host());
        const bool loopback = address == QHostAddress(QHostAddress::LocalHost)
            || address == QHostAddress(QHostAddress::LocalHostIPv6);
        // Any other scheme, such as ftp, is refused whatever the switch.
        if (base.scheme() != QLatin1String("http") || !loopback || !g_loopbackHttp)
            return refuse("升级只能通过 https 网站地址进行，无法检查更新。");
    }
    base.setPath(QString());
    base.setQuery(QString());
    base.setFragment(QString());
    base.setUserInfo(QString());
    // Clearing the reason on success drops any reason left from an earlier refusal.
    if (reason)
        reason->clear();
    return base;
}
