/*
 * Tests the update-signing helpers against a key pair from TestSigningKey. A signature must hold
 * in every file form the reader accepts, and fail when the message, key or signature changes at
 * all. Public keys parse only from 64 hex digits, and SHA-256 hex has a fixed value and shape. The
 * base address takes https hosts, and plain http only for a loopback address with the switch on.
 * The address tests change process-wide settings (the maker host and the loopback switch) and put
 * them back at the end, so later tests see the defaults.
 */
#include "ansistring.h"
#include "signingkeys.h"
#include "updatesigning.h"

#include "programstart.h"

#include <gtest/gtest.h>

namespace {
TEST(UpdateSignature, Verify_signatureInEveryFileForm_holds)
{
    const TestSigningKey key;
    const QByteArray message = "[Sys]\r\nDirectDown=1\r\n";
    const QByteArray raw = key.sign(message);
    // Raw bytes are taken as they are, while the hex and Base64 forms are trimmed first, so
    // surrounding spaces and line ends still verify.
    const QByteArray forms[] = { raw, raw.toBase64(), raw.toHex() + "\n", " " + raw.toBase64() + "\r\n" };
    for (const QByteArray& form : forms) {
        SCOPED_TRACE(form.constData());
        EXPECT_TRUE(VerifyUpdateSignature(message, form, key.publicKey));
    }
}

TEST(UpdateSignature, Verify_anythingChanged_fails)
{
    const TestSigningKey key;
    const TestSigningKey other;
    const QByteArray message = "[Tavio]\r\nver=2.81\r\n";
    const QByteArray signature = key.sign(message);
    QByteArray flipped = signature;
    // Flipping a single bit in one byte of the signature is enough to make verification fail.
    flipped[10] = char(flipped[10] ^ 1);

    EXPECT_FALSE(VerifyUpdateSignature("[Tavio]\r\nver=2.82\r\n", signature, key.publicKey));
    EXPECT_FALSE(VerifyUpdateSignature(message + " ", signature, key.publicKey));
    EXPECT_FALSE(VerifyUpdateSignature(message, signature, other.publicKey));
    EXPECT_FALSE(VerifyUpdateSignature(message, flipped, key.publicKey));
    // 63 bytes is neither the raw length nor a hex or Base64 encoding of 64 bytes, so no signature
    // is parsed at all.
    EXPECT_FALSE(VerifyUpdateSignature(message, signature.left(63), key.publicKey));
    // An empty signature and an empty key are both refused on their lengths, before libsodium is
    // called.
    EXPECT_FALSE(VerifyUpdateSignature(message, {}, key.publicKey));
    EXPECT_FALSE(VerifyUpdateSignature(message, signature, {}));
    EXPECT_FALSE(VerifyUpdateSignature(message, "not a signature at all", key.publicKey));
}

TEST(UpdateSignature, PublicKey_fromHexOnly)
{
    // 32 bytes of 0x5a give 64 hex digits, the only accepted key length.
    const QByteArray hex = QByteArray(32, '\x5a').toHex();
    EXPECT_EQ(ParseUpdatePublicKey(hex), QByteArray(32, '\x5a'));
    EXPECT_EQ(ParseUpdatePublicKey(" " + hex.toUpper() + "\n"), QByteArray(32, '\x5a'));
    EXPECT_TRUE(ParseUpdatePublicKey(hex.left(62)).isEmpty());
    // The length is right here, but 'z' is not a hex digit, so the whole key is rejected.
    EXPECT_TRUE(ParseUpdatePublicKey(hex.left(62) + "zz").isEmpty());
    EXPECT_TRUE(ParseUpdatePublicKey({}).isEmpty());
}

TEST(UpdateSignature, Sha256Hex_knownValueAndShape)
{
    // This is the known SHA-256 of "abc", in lower-case hex.
    EXPECT_EQ(
        Sha256Hex("abc"), QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_TRUE(IsSha256Hex(Sha256Hex("x")));
    EXPECT_TRUE(IsSha256Hex(Sha256Hex("x").toUpper()));
    EXPECT_FALSE(IsSha256Hex(Sha256Hex("x").left(63)));
    // 64 characters, but 'g' is not a hex digit.
    EXPECT_FALSE(IsSha256Hex(Sha256Hex("x").left(63) + "g"));
}

TEST(UpdateBaseUrl, Hosts_onlyHttpsOrSwitchedOnLoopbackHttp)
{
    // The path, query and user info are dropped and the port is kept. "localhost" is refused even
    // with the switch on, because it is a name, not a loopback address.
    struct Case
    {
        const char* host;
        bool loopbackSwitch;
        const char* expected; // "" when refused
    } cases[] = {
        { "", false, "" },
        { "www.example.com", false, "https://www.example.com" },
        { "https://www.example.com/some/path?q=1", false, "https://www.example.com" },
        { "https://user:pw@www.example.com:8443", false, "https://www.example.com:8443" },
        { "http://www.example.com", false, "" },
        { "http://www.example.com", true, "" },
        { "http://127.0.0.1:8080", false, "" },
        { "http://127.0.0.1:8080", true, "http://127.0.0.1:8080" },
        { "http://[::1]:8080", true, "http://[::1]:8080" },
        { "http://localhost:8080", true, "" },
        { "http://10.0.0.1", true, "" },
        { "ftp://www.example.com", false, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.host) + (c.loopbackSwitch ? " (switch on)" : ""));
        SetMakerWebHost(U(c.host));
        SetUpdateLoopbackHttpAllowed(c.loopbackSwitch);
        QString reason;
        const QUrl url = UpdateBaseUrl(&reason);
        EXPECT_EQ(url.toString(), U(c.expected));
        // The reason is filled exactly when the address is refused, and cleared when it is
        // accepted.
        EXPECT_EQ(reason.isEmpty(), !url.isEmpty());
    }
    SetMakerWebHost({});
    // The lambda runs at once, so the reason comes from a fresh call with no host set.
    EXPECT_EQ(([] {
        QString reason;
        UpdateBaseUrl(&reason);
        return reason;
    })(),
        U("没有设置网站地址，无法检查更新。"));
    // The switch is process-wide, so it is reset for later tests.
    SetUpdateLoopbackHttpAllowed(false);
}
} // namespace
