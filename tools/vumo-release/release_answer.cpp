#include "release_answer.h"

#include "signing/VumoAnswerProof.h"

#include <vumo_upgrade/VumoOnlineVersionReader.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace VumoRelease {

namespace {

QString fileDigest(const QString &path, QCryptographicHash::Algorithm algorithm)
{
    QFile file(path);
    QCryptographicHash hash(algorithm);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

} // namespace

bool writeAnswer(const AnswerRequest &request, const QString &answerPath, QString *error)
{
    const QString md5 = fileDigest(request.packagePath, QCryptographicHash::Md5);
    const QString sha256 = fileDigest(request.packagePath, QCryptographicHash::Sha256);
    if (md5.isEmpty() || sha256.isEmpty()) {
        *error = QStringLiteral("cannot read %1").arg(request.packagePath);
        return false;
    }
    const QJsonObject data{{QStringLiteral("local_version"), double(request.fromVersion)},
                           {QStringLiteral("target_version"), double(request.toVersion)},
                           {QStringLiteral("download_url"), request.downloadUrl},
                           {QStringLiteral("package_md5"), md5},
                           {QStringLiteral("package_sha256"), sha256},
                           {QStringLiteral("update_type"), request.updateType},
                           {QStringLiteral("force"), false},
                           {QStringLiteral("files"), request.files}};
    QJsonObject answer{{QStringLiteral("code"), 0}, {QStringLiteral("message"), QStringLiteral("ok")},
                       {QStringLiteral("data"), data}};
    // The reader says which bytes are signed, so the updater checks exactly what is signed here.
    Vumo::Upgrade::VumoOnlineVersionReader reader;
    if (!reader.parse(QJsonDocument(answer).toJson())) {
        *error = QStringLiteral("the answer does not read back: %1").arg(reader.returnMessage());
        return false;
    }
    if (!request.privateKeyPem.isEmpty()) {
        const QString signature = signAnswer(reader.signedData(), request.privateKeyPem);
        if (signature.isEmpty()) {
            *error = QStringLiteral("the signing key is not an Ed25519 private key");
            return false;
        }
        answer.insert(QStringLiteral("signature"), signature);
    }
    QSaveFile file(answerPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(answer).toJson()) < 0 || !file.commit()) {
        *error = QStringLiteral("cannot write %1").arg(answerPath);
        return false;
    }
    return true;
}

QString checkAnswer(const QByteArray &answer, const QByteArray &publicPem)
{
    Vumo::Upgrade::VumoOnlineVersionReader reader;
    if (!reader.parse(answer)) {
        return reader.returnCode() != 0
            ? QStringLiteral("the answer refuses with code %1: %2").arg(reader.returnCode()).arg(reader.returnMessage())
            : reader.returnMessage();
    }
    if (publicPem.isEmpty())
        return {};
    if (reader.packageSha256().isEmpty())
        return QStringLiteral("data.package_sha256 is missing");
    switch (checkAnswerSignature(answerProofOf(reader), publicPem)) {
    case VumoSignatureCheck::Valid:
        return {};
    case VumoSignatureCheck::Missing:
        return QStringLiteral("signature is missing");
    case VumoSignatureCheck::Wrong:
        break;
    }
    return QStringLiteral("signature does not match the key");
}

} // namespace VumoRelease
