#include "package_tree.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {

constexpr int kFilesPerFolder = 100;

bool writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.setPermissions(permissions);
}

// Half random, half repeated text: deflate has work to do and still shrinks it, as with real binaries.
QByteArray fileContent(QRandomGenerator &generator, qint64 size)
{
    QByteArray content(int(size), Qt::Uninitialized);
    const int random = int(size / 2) & ~3;
    generator.fillRange(reinterpret_cast<quint32 *>(content.data()), random / 4);
    for (int i = random; i < content.size(); ++i)
        content[i] = "vumo incremental package "[i % 25];
    return content;
}

} // namespace

bool makePackageTree(const QString &root, int count, qint64 fileSize, PackageTree *tree)
{
    tree->installed = root + QStringLiteral("/installed/TamoVideoConference.app");
    tree->staging = root + QStringLiteral("/staging/TamoVideoConference.app");
    tree->package = root + QStringLiteral("/TamoVideoConference_1001.zip");
    tree->fileList = root + QStringLiteral("/files.json");
    const QFile::Permissions regular = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions program = regular | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

    for (const QString &bundle : {tree->installed, tree->staging}) {
        for (const char *path : {"/Contents/MacOS/TamoVideoConference", "/Contents/Record/VumoRecord",
                                 "/Contents/Report/VumoErrorReport"}) {
            if (!writeFile(bundle + QLatin1String(path), "program\n", program))
                return false;
        }
    }
    const QString runner = tree->staging + QStringLiteral("/Contents/Upgrade/TamoVideoConferenceUpgrade");
    QDir().mkpath(tree->staging + QStringLiteral("/Contents/Upgrade"));
    QDir().mkpath(tree->installed + QStringLiteral("/Contents/Upgrade"));
    if (!QFile::copy(QStringLiteral(VUMO_INCREMENT_RUNNER), runner)
        || !QFile::copy(runner, tree->installed + QStringLiteral("/Contents/Upgrade/TamoVideoConferenceUpgrade")))
        return false;

    QuaZip zip(tree->package);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    QRandomGenerator generator(1001);
    QJsonArray list;
    for (int i = 0; i < count; ++i) {
        const QString folder = QStringLiteral("Contents/Resources/part%1").arg(i / kFilesPerFolder);
        const QString name = QStringLiteral("file%1.bin").arg(i);
        const QByteArray content = fileContent(generator, fileSize);
        for (const QString &bundle : {tree->installed, tree->staging}) {
            if (!writeFile(bundle + QLatin1Char('/') + folder + QLatin1Char('/') + name, content.left(64), regular))
                return false;
        }
        QuaZipFile member(&zip);
        QuaZipNewInfo info(folder + QLatin1Char('/') + name);
        info.setPermissions(regular);
        if (!member.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, 1)
            || member.write(content) != content.size())
            return false;
        member.close();
        list.append(QJsonObject{{QStringLiteral("operation"), 4}, {QStringLiteral("name"), name},
                                {QStringLiteral("folder"), folder}});
    }
    zip.close();
    if (zip.getZipError() != 0)
        return false;

    QFile listFile(tree->fileList);
    if (!listFile.open(QIODevice::WriteOnly) || listFile.write(QJsonDocument(list).toJson()) <= 0)
        return false;
    QFile package(tree->package);
    if (!package.open(QIODevice::ReadOnly))
        return false;
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&package);
    tree->md5 = QString::fromLatin1(hash.result().toHex());
    return true;
}
