#pragma once

#include <vumo_upgrade/VumoOnlineVersionReader.h>

#include <QByteArray>
#include <QString>

// What an update answer offers as proof of its publisher: its signed bytes, the signature (base64) and
// the package's SHA-256 (hex) among those bytes.
struct VumoAnswerProof {
    QByteArray signedData;
    QString signature;
    QString packageSha256;
};

// The proof the answer the reader holds offers.
VumoAnswerProof answerProofOf(const Vumo::Upgrade::VumoOnlineVersionReader &reader);

enum class VumoSignatureCheck { Valid, Missing, Wrong };

// Checks the answer's signature against an Ed25519 public key in PEM; a key that cannot be read makes
// every signature wrong.
VumoSignatureCheck checkAnswerSignature(const VumoAnswerProof &proof, const QByteArray &publicPem);

// The base64 text of the signature of signedData; empty when the key cannot sign.
QString signAnswer(const QByteArray &signedData, const QByteArray &privatePem);

// Where a bundle holds the publisher's public key; with it there, the updater installs only signed
// updates.
constexpr char kVumoUpdateKeyPath[] = "Contents/Resources/update_key.pem";
