/*
 * Takes the proof from the reader and sorts its signature into one of three results: an empty text
 * is Missing, while broken base64 or a failed check is Wrong.
 */
#include "VumoAnswerProof.h"

#include "VumoEd25519.h"

VumoAnswerProof answerProofOf(const Vumo::Upgrade::VumoOnlineVersionReader &reader)
{
    return {reader.signedData(), reader.signature(), reader.packageSha256()};
}

VumoSignatureCheck checkAnswerSignature(const VumoAnswerProof &proof, const QByteArray &publicPem)
{
    if (proof.signature.isEmpty())
        return VumoSignatureCheck::Missing;
    // Strict decoding fails on a stray character instead of skipping it, so damaged text ends as
    // Wrong.
    const QByteArray::FromBase64Result signature =
        QByteArray::fromBase64Encoding(proof.signature.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || !VumoEd25519::verify(publicPem, proof.signedData, *signature))
        return VumoSignatureCheck::Wrong;
    return VumoSignatureCheck::Valid;
}

QString signAnswer(const QByteArray &signedData, const QByteArray &privatePem)
{
    return QString::fromLatin1(VumoEd25519::sign(privatePem, signedData).toBase64());
}
