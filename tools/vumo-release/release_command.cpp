#include "release_command.h"

#include "signing/VumoAnswerProof.h"
#include "signing/VumoEd25519.h"
#include "bundle_diff.h"
#include "bundle_tree.h"
#include "full_package.h"
#include "increment_package.h"
#include "release_answer.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include <cstdio>

namespace VumoRelease {

namespace {

const char kPrivateKeyName[] = "update_signing_key.pem";

int fail(const QString &message)
{
    std::fprintf(stderr, "vumo-release: %s\n", qPrintable(message));
    return kFailed;
}

void note(const QString &message)
{
    std::fprintf(stderr, "vumo-release: note: %s\n", qPrintable(message));
}

bool readVersion(const QString &text, unsigned *version)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    *version = unsigned(value);
    return ok && value <= 0xFFFFFFFFull;
}

bool readFile(const QString &path, QByteArray *content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    return true;
}

bool writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.setPermissions(permissions) && file.write(content) == content.size()
        && file.commit();
}

// Says when the new bundle will not hold the key its answers are signed with, or holds none.
void noteBundleKey(const QString &newBundle, const QByteArray &privatePem)
{
    QByteArray bundleKey;
    const QString path = QDir(newBundle).filePath(QLatin1String(kVumoUpdateKeyPath));
    if (!readFile(path, &bundleKey)) {
        note(privatePem.isEmpty()
                 ? QStringLiteral("the update is unsigned: anyone who can change it on the way can install any files")
                 : QStringLiteral("%1 is missing: updated clients will accept unsigned updates").arg(kVumoUpdateKeyPath));
        return;
    }
    if (privatePem.isEmpty())
        note(QStringLiteral("the new bundle holds a key, so clients refuse this unsigned update; sign it with --key"));
    else if (!VumoEd25519::verify(bundleKey, "probe", VumoEd25519::sign(privatePem, "probe")))
        note(QStringLiteral("%1 does not match the signing key").arg(kVumoUpdateKeyPath));
}

} // namespace

int runRelease(const ReleaseRequest &request)
{
    unsigned from = 0, to = 0;
    if (request.oldBundle.isEmpty() || request.newBundle.isEmpty() || request.outFolder.isEmpty()
        || request.baseUrl.isEmpty()) {
        std::fprintf(stderr, "vumo-release: --old, --new, --from, --to, --base-url and --out are needed; see --help\n");
        return kUsageError;
    }
    if (!readVersion(request.fromText, &from) || !readVersion(request.toText, &to) || from >= to) {
        std::fprintf(stderr, "vumo-release: --from and --to must be versions from 0 to 4294967295, --from the smaller\n");
        return kUsageError;
    }
    const QUrl base(request.baseUrl, QUrl::StrictMode);
    if (!base.isValid() || (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https"))) {
        std::fprintf(stderr, "vumo-release: --base-url must be an http or https address\n");
        return kUsageError;
    }
    // Packages written into a bundle would be read back into the next package.
    const QString out = QDir::cleanPath(QFileInfo(request.outFolder).absoluteFilePath()) + QLatin1Char('/');
    for (const QString &bundle : {request.oldBundle, request.newBundle}) {
        const QString inside = QDir::cleanPath(QFileInfo(bundle).absoluteFilePath()) + QLatin1Char('/');
        if (out.startsWith(inside) || inside.startsWith(out)) {
            std::fprintf(stderr, "vumo-release: --out must lie outside both bundles\n");
            return kUsageError;
        }
    }
    QByteArray privatePem;
    if (!request.keyPath.isEmpty() && !readFile(request.keyPath, &privatePem))
        return fail(QStringLiteral("cannot read %1").arg(request.keyPath));
    if (!request.keyPath.isEmpty() && VumoEd25519::sign(privatePem, "probe").isEmpty())
        return fail(QStringLiteral("%1 is not an Ed25519 private key").arg(request.keyPath));

    BundleTree oldTree, newTree;
    QString error;
    if (!readBundleTree(request.oldBundle, &oldTree, &error) || !readBundleTree(request.newBundle, &newTree, &error))
        return fail(error);
    const BundleDiff diff = diffBundles(oldTree, newTree);
    if (!diff.refusals.isEmpty()) {
        for (const QString &refusal : diff.refusals)
            std::fprintf(stderr, "vumo-release: cannot ship incrementally: %s\n", qPrintable(refusal));
        return kFailed;
    }
    if (diff.changes.isEmpty())
        return fail(QStringLiteral("the bundles hold the same files"));
    for (const QString &text : diff.notes)
        note(text);
    noteBundleKey(request.newBundle, privatePem);

    if (!QDir().mkpath(request.outFolder))
        return fail(QStringLiteral("cannot create %1").arg(request.outFolder));
    const QDir outFolder(request.outFolder);
    const QString zipName = QStringLiteral("%1_%2.zip").arg(request.appName).arg(to);
    AnswerRequest increment{from, to, 1, {}, outFolder.filePath(zipName), {}, privatePem};
    if (!writeIncrementPackage(request.newBundle, diff, increment.packagePath, &increment.files, &error))
        return fail(error);

    const FullPackageRequest fullRequest{request.newBundle, request.appName, to, request.outFolder};
    const QString tarball = writeTarball(fullRequest, &error);
    if (tarball.isEmpty())
        return fail(error);
    const QString debian = writeDebianPackage(fullRequest, &error);
    if (debian.isEmpty() && !error.isEmpty())
        return fail(error);
    const QString fullName = debian.isEmpty() ? tarball : debian;
    AnswerRequest full{from, to, 2, {}, outFolder.filePath(fullName), {}, privatePem};

    const QString prefix = request.baseUrl.endsWith(QLatin1Char('/')) ? request.baseUrl : request.baseUrl + QLatin1Char('/');
    increment.downloadUrl = prefix + QString::fromLatin1(QUrl::toPercentEncoding(zipName));
    full.downloadUrl = prefix + QString::fromLatin1(QUrl::toPercentEncoding(fullName));
    if (!writeAnswer(increment, outFolder.filePath(QStringLiteral("answer.json")), &error)
        || !writeAnswer(full, outFolder.filePath(QStringLiteral("answer-full.json")), &error))
        return fail(error);
    std::printf("%s\n", qPrintable(outFolder.filePath(QStringLiteral("answer.json"))));
    return 0;
}

int runKeygen(const QString &folder)
{
    const VumoEd25519::KeyPair keys = VumoEd25519::generate();
    if (keys.privatePem.isEmpty())
        return fail(QStringLiteral("cannot make a key pair"));
    const QDir dir(folder);
    const QString privatePath = dir.filePath(QLatin1String(kPrivateKeyName));
    const QString publicPath = dir.filePath(QFileInfo(QLatin1String(kVumoUpdateKeyPath)).fileName());
    if (QFile::exists(privatePath))
        return fail(QStringLiteral("%1 exists; a new key would lock out every bundle holding the old one").arg(privatePath));
    if (!QDir().mkpath(folder) || !writeFile(privatePath, keys.privatePem, QFile::ReadOwner | QFile::WriteOwner)
        || !writeFile(publicPath, keys.publicPem, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther))
        return fail(QStringLiteral("cannot write the keys into %1").arg(folder));
    std::printf("private key (keep it secret): %s\npublic key (into every bundle as %s): %s\n", qPrintable(privatePath),
                kVumoUpdateKeyPath, qPrintable(publicPath));
    return 0;
}

int runCheck(const QString &answerPath, const QString &publicKeyPath)
{
    QByteArray answer, publicPem;
    if (!readFile(answerPath, &answer))
        return fail(QStringLiteral("cannot read %1").arg(answerPath));
    if (!publicKeyPath.isEmpty() && !readFile(publicKeyPath, &publicPem))
        return fail(QStringLiteral("cannot read %1").arg(publicKeyPath));
    if (!publicPem.isEmpty() && !VumoEd25519::isPublicKey(publicPem))
        return fail(QStringLiteral("%1 is not an Ed25519 public key").arg(publicKeyPath));
    const QString problem = checkAnswer(answer, publicPem);
    if (!problem.isEmpty())
        return fail(QStringLiteral("%1: %2").arg(answerPath, problem));
    std::printf("%s: ok\n", qPrintable(answerPath));
    return 0;
}

} // namespace VumoRelease
