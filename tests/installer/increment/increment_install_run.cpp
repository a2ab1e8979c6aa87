// Runs one incremental install the way the updater does, from wherever this program was copied to (the
// installer restores from the bundle around its own executable), and prints what the installer reported:
//   begin               when the install work began
//   finished CODE SUB   the result, then the program ends
// Arguments: package md5 installed-bundle file-list.json [abort | abort-now]
//   file-list.json: the entries as an array, or a whole update answer (its proof goes to the installer)
//   abort: abort once the work began; abort-now: abort while the package is being checked
#include "installer/VumoUpgradeIncrementInstaller.h"

#include <vumo_upgrade/VumoOnlineVersionReader.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

QVector<Vumo::Upgrade::VumoOnlineVersionInfo> readFileList(const QString &path, VumoUpgradeInstaller *installer)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray text = file.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (document.isObject()) {
        Vumo::Upgrade::VumoOnlineVersionReader reader;
        reader.parse(text);
        installer->setAnswerProof(answerProofOf(reader));
        return reader.fileList();
    }
    QVector<Vumo::Upgrade::VumoOnlineVersionInfo> list;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        Vumo::Upgrade::VumoOnlineVersionInfo entry;
        entry.operation = object.value(QStringLiteral("operation")).toInt();
        entry.name = object.value(QStringLiteral("name")).toString();
        entry.folder = object.value(QStringLiteral("folder")).toString();
        list << entry;
    }
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: %s package md5 installed-bundle file-list.json [abort | abort-now]\n", argv[0]);
        return 2;
    }
    const QString abortMode = args.value(5);
    const bool abortOnBegin = abortMode == QLatin1String("abort");

    VumoUpgradeIncrementInstaller installer;
    installer.setCaller(QStringLiteral("TamoVideoConference"));
    installer.setPkgMd5(args.at(2));
    installer.setInstalledApplicationDirPath(args.at(3));
    installer.setProcessesShouldKill({QStringLiteral("TamoVideoConference")});
    QObject::connect(&installer, &VumoUpgradeInstaller::installBegin, [&] {
        std::printf("begin\n");
        std::fflush(stdout);
        if (abortOnBegin)
            QMetaObject::invokeMethod(&installer, [&] { installer.abort(); }, Qt::QueuedConnection);
    });
    QObject::connect(&installer, &VumoUpgradeInstaller::installFinished, [&](int code, int subCode) {
        std::printf("finished %d %d\n", code, subCode);
        std::fflush(stdout);
        app.quit();
    });
    installer.install(args.at(1), readFileList(args.at(4), &installer));
    if (abortMode == QLatin1String("abort-now"))
        installer.abort();
    return app.exec();
}
