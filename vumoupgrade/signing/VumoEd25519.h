#pragma once

#include <QByteArray>

// Ed25519 keys in PEM (PKCS#8 for the private key, SubjectPublicKeyInfo for the public one) and raw
// 64-byte signatures. Every function takes any bytes: unreadable keys give empty results or false.
namespace VumoEd25519 {

struct KeyPair {
    QByteArray privatePem;
    QByteArray publicPem;
};

// A new key pair; both empty when the random source failed.
KeyPair generate();

// The signature of message; empty when privatePem is not an Ed25519 private key.
QByteArray sign(const QByteArray &privatePem, const QByteArray &message);

// Whether publicPem reads as an Ed25519 public key.
bool isPublicKey(const QByteArray &publicPem);

// True only for a valid signature of message by the key.
bool verify(const QByteArray &publicPem, const QByteArray &message, const QByteArray &signature);

} // namespace VumoEd25519
