#pragma once

#include <QByteArray>

#include <sodium.h>

// A fresh Ed25519 key pair made in the test, and signatures made with it.
struct TestSigningKey
{
    QByteArray publicKey;
    QByteArray secretKey;

    TestSigningKey()
    {
        if (sodium_init() < 0)
            return;
        publicKey.resize(crypto_sign_PUBLICKEYBYTES);
        secretKey.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
            reinterpret_cast<unsigned char*>(secretKey.data()));
    }

    // The raw 64 signature bytes of message.
    QByteArray sign(const QByteArray& message) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
            reinterpret_cast<const unsigned char*>(message.constData()), quint64(message.size()),
            reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return signature;
    }
};
