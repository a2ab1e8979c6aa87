// A minimal stand-in for the conferencing client: shows its version and starts the updater, the way
// the real client does when it wants to be upgraded.
#include "InstallRecovery.h"
#include "UpgradeLauncher.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QString bundleContents() { return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath(); }

QString installedVersion()
{
    QFile file(bundleContents() + QStringLiteral("/Resources/version.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QStringLiteral("?");
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TamoVideoConference"));

    QCommandLineParser parser;
    QCommandLineOption upgrade(QStringLiteral("upgrade"), QStringLiteral("Start the updater at once."));
    parser.addOption(upgrade);
    parser.addHelpOption();
    parser.process(app);

    InstallRecovery::recoverUnfinished(
        InstallRecovery::journalPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));

    const UpgradeLauncher launcher(bundleContents());
    if (parser.isSet(upgrade) && !launcher.launch(QString()))
        return 1;

    QWidget window;
    window.setWindowTitle(QStringLiteral("TamoVideoConference"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("TamoVideoConference version %1").arg(installedVersion())));
    auto *check = new QPushButton(QStringLiteral("Check for updates"));
    layout->addWidget(check);
    QObject::connect(check, &QPushButton::clicked, [&launcher] { launcher.launch(QString()); });
    window.resize(360, 120);
    window.show();
    return app.exec();
}
