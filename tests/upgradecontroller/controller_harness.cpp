#include "controller_harness.h"

#include "../installer/support/InstallerTestSupport.h"
#include "controller/VumoUpgradeController.h"
#include "controller/VumoUpgradeController_p.h"
#include "widget_probe.h"
#include "window/VumoUpgradeWindow.h"

#include <vumo_appdc.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRandomGenerator>

#include <stdexcept>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

ControllerHarness &ControllerHarness::instance()
{
    static ControllerHarness harness;
    return harness;
}

ControllerHarness::ControllerHarness()
{
    package.resize(3 << 20);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32 *>(package.data()), package.size() / 4);
    writeFile(root.filePath(QStringLiteral("pkg/app_1.2.zip")), package);
    server = vumo::test::HttpServer::start(root.path().toStdString());

    InstallerTest::LogFile::instance();
    qputenv("VUMO_UPGRADE_KILLALL", QFile::encodeName(InstallerTest::recorderPath()));
    qputenv("VUMO_UPGRADE_OPEN", QFile::encodeName(InstallerTest::recorderPath()));
    qputenv("VUMO_TEST_RECORD", QFile::encodeName(records.filePath(QStringLiteral("programs.rec"))));
    qputenv("VUMO_APPDC_UPDATE_URL", url(QStringLiteral("/update")).toUtf8());
    const QByteArray dataFolder = QFile::encodeName(root.filePath(QStringLiteral("misc"))) + '/';
    if (!vumo_appdc_init("TamoVideoConference", 0x4000005A, dataFolder.constData()))
        throw std::runtime_error("the data-center library did not start");
}

QString ControllerHarness::url(const QString &pathAndQuery) const
{
    return QString::fromStdString(server->url(pathAndQuery.toStdString()));
}

void ControllerHarness::setUpdateAnswer(const QByteArray &json) { writeFile(root.filePath(QStringLiteral("update")), json); }

void ControllerHarness::removeUpdateAnswer() { QFile::remove(root.filePath(QStringLiteral("update"))); }

QByteArray ControllerHarness::answer(unsigned int local, unsigned int target, const QString &packagePath,
                                     int updateType, bool force) const
{
    QJsonObject data{{"local_version", qint64(local)},
                     {"target_version", qint64(target)},
                     {"download_url", url(packagePath)},
                     {"package_md5", "9E107D9D372BB6826BD81D3542A419D6"},
                     {"update_type", updateType},
                     {"force", force}};
    return QJsonDocument(QJsonObject{{"code", 0}, {"message", "ok"}, {"data", data}}).toJson();
}

void ControllerHarness::setSequence(const QString &name, const QStringList &queries)
{
    writeFile(root.filePath(name + QStringLiteral(".seq")), queries.join(QLatin1Char('\n')).toUtf8() + '\n');
}

int ControllerHarness::requestCount(const QString &path) const
{
    int count = 0;
    for (const std::string &request : server->requests()) {
        const QJsonObject entry = QJsonDocument::fromJson(QByteArray::fromStdString(request)).object();
        count += entry.value(QStringLiteral("path")).toString() == path;
    }
    return count;
}

QList<double> ControllerHarness::requestTimes(const QString &path) const
{
    QList<double> times;
    for (const std::string &request : server->requests()) {
        const QJsonObject entry = QJsonDocument::fromJson(QByteArray::fromStdString(request)).object();
        if (entry.value(QStringLiteral("path")).toString() == path)
            times.append(entry.value(QStringLiteral("time")).toDouble());
    }
    return times;
}

QStringList ControllerHarness::requestRanges(const QString &path) const
{
    QStringList ranges;
    for (const std::string &request : server->requests()) {
        const QJsonObject entry = QJsonDocument::fromJson(QByteArray::fromStdString(request)).object();
        if (entry.value(QStringLiteral("path")).toString() == path)
            ranges.append(entry.value(QStringLiteral("headers")).toObject().value(QStringLiteral("Range")).toString());
    }
    return ranges;
}

QStringList ControllerHarness::killRecords() const
{
    QStringList names;
    const InstallerTest::RecordFile file(records.filePath(QStringLiteral("programs.rec")));
    for (const QStringList &argv : file.records()) {
        if (argv.contains(QStringLiteral("-9")))
            names << argv.last();
    }
    return names;
}

void ControllerHarness::clearRecords() { QFile::remove(records.filePath(QStringLiteral("programs.rec"))); }

QString ControllerHarness::packageFolder() const { return temp.filePath(QStringLiteral("TamoVideoConferenceUpdPkg")); }

std::unique_ptr<VumoUpgradeController> makeController(const QStringList &processes, const QString &clientAnswer)
{
    VumoUpgradeRequest request;
    request.caller = QStringLiteral("TamoVideoConference");
    request.sdkVersion = QStringLiteral("6.28.0");
    request.engineVersion = QStringLiteral("6.28.0.35963");
    request.installedAppDirPath = QStringLiteral("/opt/TamoVideoConference.app");
    request.officialWebsite = QStringLiteral("https://w.example");
    request.responseJson = clientAnswer;
    request.processesShouldKill = processes;
    request.standardTempPath = ControllerHarness::instance().tempPath();
    auto controller = std::make_unique<VumoUpgradeController>();
    controller->setRequest(request);
    return controller;
}

VumoUpgradeWindow *windowOf(const VumoUpgradeController &controller) { return controller.d->window; }

QString fatalText(const VumoUpgradeController &controller)
{
    const VumoUpgradeWindow *window = windowOf(controller);
    const QWidget *dialog = window ? windowtest::visibleDialog(window, QStringLiteral("upgrade_dialog_common")) : nullptr;
    const QLabel *text = dialog ? dialog->findChild<QLabel *>(QStringLiteral("dialog_text")) : nullptr;
    return text ? text->text() : QString();
}
