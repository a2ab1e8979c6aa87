// A minimal stand-in for the conferencing client: shows its version, asks the update service whether
// a newer one exists, and only then starts the updater with that answer, the way the real client does
// when it wants to be upgraded. After an update it checks that it is the version it was promised.
#include "InstallRecovery.h"
#include "UpdateDecision.h"
#include "UpdateQuery.h"
#include "UpgradeLauncher.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {

QString bundleContents() { return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).absolutePath(); }

unsigned int installedVersion()
{
    QFile file(bundleContents() + QStringLiteral("/Resources/version.txt"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed().toUInt() : 0;
}

// The updater's per-user folder for the application data path the launcher passes it.
QString userFolder()
{
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QFileInfo(QDir::cleanPath(appData)).absolutePath() + QStringLiteral("/TamoVideoConference");
}

// One line on stdout for whoever started the client (the demo, the tests), and the same in the window.
void tell(QLabel *status, const QString &text)
{
    status->setText(text);
    std::printf("client: %s\n", qPrintable(text));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TamoVideoConference"));

    QCommandLineParser parser;
    QCommandLineOption upgrade(QStringLiteral("upgrade"), QStringLiteral("Check for updates at once."));
    parser.addOption(upgrade);
    parser.addHelpOption();
    parser.process(app);

    InstallRecovery::recoverUnfinished(
        InstallRecovery::journalPath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));

    const unsigned int installed = installedVersion();
    const UpgradeLauncher launcher(bundleContents());
    UpdateQuery query(userFolder() + QStringLiteral("/misc/"));

    QWidget window;
    window.setWindowTitle(QStringLiteral("TamoVideoConference"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("TamoVideoConference version %1").arg(installed)));
    auto *status = new QLabel;
    layout->addWidget(status);
    // A bundle the package manager owns is updated by it, never by the updater.
    const QString manager = launcher.packageManager();
    if (!manager.isEmpty()) {
        if (parser.isSet(upgrade))
            return launcher.launch(QString()) ? 0 : 1;  // refused, with the reason on stderr
        layout->addWidget(new QLabel(QStringLiteral("Updates come from %1.").arg(manager)));
        window.resize(360, 120);
        window.show();
        return app.exec();
    }
    auto *check = new QPushButton(QStringLiteral("Check for updates"));
    layout->addWidget(check);

    const QString promise = PromisedVersion::verify(userFolder(), installed);
    if (!promise.isEmpty())
        tell(status, promise);

    const auto askForUpdate = [&] {
        check->setEnabled(false);
        tell(status, QStringLiteral("Checking for updates..."));
        if (!query.ask(installed)) {
            tell(status, QStringLiteral("The update check could not start."));
            check->setEnabled(true);
        }
    };
    QObject::connect(&query, &UpdateQuery::answered, &window, [&](int code, const QString &json) {
        const UpdateDecision decision = decideUpdate(code, json, installed);
        tell(status, decision.text);
        check->setEnabled(true);
        if (decision.kind != UpdateDecision::Newer)
            return;
        // The updater closes this client at once; the promise lets the next start check the result.
        if (!PromisedVersion::remember(userFolder(), decision.target) || !launcher.launch(json))
            tell(status, QStringLiteral("The updater could not start."));
    });
    QObject::connect(check, &QPushButton::clicked, askForUpdate);
    window.resize(360, 140);
    window.show();
    if (parser.isSet(upgrade))
        askForUpdate();
    return app.exec();
}
