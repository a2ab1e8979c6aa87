#include "installer/VumoPackageTrust.h"

#include "VumoLog.h"
#include "installer/VumoUpgradeInstaller.h"
#include "installer/VumoVerifiedPackage.h"

#include <QDir>
#include <QFile>

namespace VumoPackageTrust {

namespace {

QString keyPath(const QString &installedBundle)
{
    return QDir(installedBundle).filePath(QLatin1String(kVumoUpdateKeyPath));
}

} // namespace

bool answerIsTrusted(const QString &installedBundle, const VumoAnswerProof &proof, const char *module)
{
    QFile keyFile(keyPath(installedBundle));
    if (!keyFile.exists())
        return true;
    // A key that is there but cannot be read still asks for signed updates: refuse rather than guess.
    const QByteArray key = keyFile.open(QIODevice::ReadOnly) ? keyFile.readAll() : QByteArray();
    switch (checkAnswerSignature(proof, key)) {
    case VumoSignatureCheck::Missing:
        VUMO_LOG(module, "signature check failed: the answer is not signed");
        return false;
    case VumoSignatureCheck::Wrong:
        VUMO_LOG(module, "signature check failed: the answer's signature does not match the key %s",
                 VUMO_UTF8(keyFile.fileName()));
        return false;
    case VumoSignatureCheck::Valid:
        break;
    }
    return true;
}

bool verify(const QString &installedBundle, const VumoAnswerProof &proof, const VumoVerifiedPackage &package,
            const char *module)
{
    if (!QFile::exists(keyPath(installedBundle)))
        return true;
    if (!answerIsTrusted(installedBundle, proof, module))
        return false;
    const QString local = package.hexDigest(QCryptographicHash::Sha256);
    if (proof.packageSha256.isEmpty() || local.compare(proof.packageSha256, Qt::CaseInsensitive) != 0) {
        VUMO_LOG(module, "signature check failed: package sha256 is different: signed is %s, local is %s",
                 VUMO_UTF8(proof.packageSha256), VUMO_UTF8(local));
        return false;
    }
    VUMO_LOG(module, "signature check passed");
    return true;
}

} // namespace VumoPackageTrust
