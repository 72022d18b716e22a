#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Trust in program updates. The version file is signed with Ed25519 by whoever publishes the
// updates; the programs carry only the public key. A downloaded executable is trusted when its
// SHA-256 equals the "sha256" of its section in a version file whose signature holds.

inline constexpr int kUpdatePublicKeyBytes = 32;
inline constexpr int kUpdateSignatureBytes = 64;

// The key signatures are checked against: the TAVIO_UPDATE_PUBLIC_KEY build setting (64 hex
// digits) unless a program set another. Empty when none is set: then nothing is offered or installed.
QByteArray UpdatePublicKey();
void SetUpdatePublicKey(const QByteArray& key);

// 32 raw bytes from 64 hexadecimal digits (blanks around ignored); empty when malformed.
QByteArray ParseUpdatePublicKey(const QByteArray& hex);

// The 64 signature bytes of a ".sig" file: the raw bytes, or their base64 or hexadecimal text
// (blanks around ignored). Empty when it is none of these.
QByteArray ParseUpdateSignature(const QByteArray& fileBytes);

// True when signature (a ".sig" file's bytes) is a valid signature of exactly message's bytes
// under publicKey. False for an empty or malformed key or signature.
bool VerifyUpdateSignature(
    const QByteArray& message, const QByteArray& signatureFile, const QByteArray& publicKey);

// Lower-case hexadecimal SHA-256 of the bytes.
QByteArray Sha256Hex(const QByteArray& bytes);
// 64 hexadecimal digits, either case.
bool IsSha256Hex(const QByteArray& text);

// Where updates come from: the maker's web host as an https base address (path, query and user
// part dropped). Plain http is accepted only for 127.0.0.1 and ::1, and only after a test
// switched it on. Empty otherwise; *reason (when given) then tells the user why.
QUrl UpdateBaseUrl(QString* reason = nullptr);
void SetUpdateLoopbackHttpAllowed(bool allowed);
