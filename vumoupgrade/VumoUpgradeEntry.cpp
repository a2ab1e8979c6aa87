#include "VumoUpgradeEntry.h"
#include "VumoUpgradeEntry_p.h"

#include "VumoLog.h"
#include "VumoQuitSignals.h"
#include "installer/VumoInstallJournal.h"
#include "controller/VumoUpgradeController.h"
#include "wordings/VumoWordings.h"
#include "VumoAppName.h"

#include <vumo_crash/crash_handler.h>
#include <vumo_upgrade/VumoResource.h>
#include <vumo_upgrade/VumoSystemInfo.h>
#include <vumo_upgrade/VumoUrlForLog.h>

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QSettings>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace {


const char *const kCommonStyleSheet =
    "QScrollBar:vertical { width: 6px; background: transparent; border: none; padding-bottom: 6px; }"
    "QScrollBar:horizontal{ height: 6px; background: transparent; border: none; }"
    "QScrollBar::handle:vertical { min-height:20; }"
    "QScrollBar::handle:horizontal { min-width:20; }"
    "QScrollBar::handle:vertical, QScrollBar::handle:horizontal { background: rgba(120,120,120,40%); "
    "border-radius: 2px; }"
    "QScrollBar::handle:vertical:hover, QScrollBar::handle:horizontal:hover { background: "
    "rgba(120,120,120,80%); }"
    "QScrollBar::sub-line:vertical, QScrollBar::add-line:vertical, QScrollBar::sub-line:horizontal, "
    "QScrollBar::add-line:horizontal { background: transparent; border: none; width: 0; height: 0;}"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical, QScrollBar::add-page:horizontal, "
    "QScrollBar::sub-page:horizontal { background: transparent; border: none; }";

// Values arrive percent-encoded as UTF-8 so that commas, braces and spaces survive the command line.
QString percentDecoded(const QString &value)
{
    const QByteArray decoded = QByteArray::fromPercentEncoding(value.toUtf8(), '%');
    return decoded.isNull() ? QString() : QString::fromUtf8(decoded);
}

QString languageName(int index)
{
    static const char *const names[] = {"zh_CN", "zh_TW", "en", "ja", "ko"};
    if (index < 0 || index >= int(sizeof(names) / sizeof(names[0])))
        return QStringLiteral("en");
    return QString::fromLatin1(names[index]);
}

} // namespace

VumoUpgradeEntryPrivate::VumoUpgradeEntryPrivate(VumoUpgradeEntry *q) : q_ptr(q) {}

int VumoUpgradeEntryPrivate::getCurrentLanguage() const
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kVumoAppName, kVumoAppName);
    const QString key = QStringLiteral("accessibility/language");
    if (settings.contains(key))
        return settings.value(key).toInt();

    switch (Vumo::Upgrade::VumoSystemInfo::getSystemLanguage()) {
    case 31:
        return 2;
    case 32:
        return 1;
    case 59:
        return 3;
    case 66:
        return 4;
    default:
        return 0;
    }
}

VumoUpgradeEntry::VumoUpgradeEntry(int &argc, char **argv)
    : QApplication(argc, argv)
    , d(new VumoUpgradeEntryPrivate(this))
{
    request.officialWebsite = QStringLiteral(VUMO_OFFICIAL_WEBSITE);
    parseCommandLine();
    connect(this, &VumoUpgradeEntry::appdcInitFinished, this, &VumoUpgradeEntry::onAppDCInitFinished,
            Qt::QueuedConnection);
}

VumoUpgradeEntry::~VumoUpgradeEntry() { delete d; }

void VumoUpgradeEntry::parseCommandLine()
{
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QStringList names = {d->appNameOption,        d->sdkVersionOption,      d->engineVersionOption,
                               d->officialWebsiteOption, d->responseJsonOption,    d->appDirPathOption,
                               d->processShouldKillOption, d->standAppDataPathOption, d->standTempPathOption};
    for (const QString &name : names)
        parser.addOption(QCommandLineOption(name, QString(), name));
    parser.process(*this);

    if (parser.isSet(d->appNameOption))
        request.caller = parser.value(d->appNameOption);
    if (parser.isSet(d->sdkVersionOption))
        request.sdkVersion = parser.value(d->sdkVersionOption);
    if (parser.isSet(d->engineVersionOption))
        request.engineVersion = parser.value(d->engineVersionOption);
    if (parser.isSet(d->officialWebsiteOption))
        request.officialWebsite = parser.value(d->officialWebsiteOption);
    if (parser.isSet(d->responseJsonOption))
        request.responseJson = percentDecoded(parser.value(d->responseJsonOption));
    if (parser.isSet(d->appDirPathOption))
        request.installedAppDirPath = parser.value(d->appDirPathOption);
    if (parser.isSet(d->processShouldKillOption)) {
        const QString decoded = percentDecoded(parser.value(d->processShouldKillOption));
        if (!decoded.isEmpty())
            request.processesShouldKill = decoded.split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive);
    }
    if (parser.isSet(d->standAppDataPathOption))
        request.standardAppDataPath = percentDecoded(parser.value(d->standAppDataPathOption));
    if (parser.isSet(d->standTempPathOption))
        request.standardTempPath = percentDecoded(parser.value(d->standTempPathOption));

    // Without them the folders would be made at the file-system root and the package folder emptied
    // in the working folder: end as the parser ends on its own errors, before anything is touched.
    for (const auto &required : {qMakePair(d->standAppDataPathOption, request.standardAppDataPath),
                                 qMakePair(d->standTempPathOption, request.standardTempPath)}) {
        if (required.second.isEmpty()) {
            const QString error =
                QCoreApplication::translate("QCommandLineParser", "Missing value after '%1'.")
                    .arg(QLatin1Char('-') + required.first);
            std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(error));
            std::exit(1);
        }
    }
}

QString VumoUpgradeEntry::appName() const { return kVumoAppName; }

// Computed once: later changes of the data location must not move the folders mid-run.
QString VumoUpgradeEntry::appFolder() const
{
    static const QString folder = [this] {
        // No clean-up of the path first: a trailing separator makes the given folder itself the parent,
        // which is where earlier versions kept settings, logs and dumps.
        const QString parent = QFileInfo(request.standardAppDataPath).absolutePath();
        const QString path = parent + QDir::separator() + kVumoAppName;
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

bool VumoUpgradeEntry::initialize()
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       appFolder() + QDir::separator() + QStringLiteral(".settings"));
    initLogger();
    VUMO_LOG(VumoLogModule::Entry, "entry");
    // Before anything else: a run killed mid-install left the bundle half upgraded.
    VumoInstallJournal::setFolder(appFolder());
    VumoInstallJournal::recoverUnfinished();

    if (!initAppDC())
        return false;

    initAppCommonStyle();
    initBreakpad();
    initResources();

    const QString lang = languageName(d->getCurrentLanguage());
    initTranslator(QStringLiteral("brisklet"), lang);
    initTranslator(QStringLiteral("vumoutil"), lang);
    VumoWordings::translate();

    VUMO_LOG(VumoLogModule::Entry,
             "caller: %s, sdk version:%s, engine version:%s, website:%s, installed application dir "
             "path:%s, process names should kill:%s",
             VUMO_UTF8(request.caller), VUMO_UTF8(request.sdkVersion), VUMO_UTF8(request.engineVersion),
             VUMO_UTF8(Vumo::Upgrade::urlForLog(request.officialWebsite)), VUMO_UTF8(request.installedAppDirPath),
             VUMO_UTF8(request.processesShouldKill.join(QStringLiteral(","))));
    VUMO_LOG(VumoLogModule::Entry, "standard app data location:%s, standard temp location:%s",
             VUMO_UTF8(request.standardAppDataPath), VUMO_UTF8(request.standardTempPath));
    return true;
}

void VumoUpgradeEntry::initLogger()
{
    const QString sep = QDir::separator();
    const QString path = QStringLiteral("%1%2logs%3upgrade").arg(appFolder(), sep, sep);
    if (!QDir(path).exists())
        QDir().mkpath(path);
    logger_set_folder(path.toUtf8().constData(), 0);
    VUMO_LOG(VumoLogModule::Entry, "path: %s", VUMO_UTF8(path));
}

void VumoUpgradeEntry::initAppCommonStyle()
{
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(16);
    QApplication::setFont(font);
    setStyleSheet(QString::fromLatin1(kCommonStyleSheet));
}

bool VumoUpgradeEntry::initBreakpad()
{
    const QString dumpFolder = QDir(appFolder()).absolutePath() + QDir::separator() + QStringLiteral("dump");
    QDir().mkpath(dumpFolder);
    vumo::crash::installCrashHandler(dumpFolder.toStdString());
    return true;
}

bool VumoUpgradeEntry::initResources()
{
    Vumo::Upgrade::VumoResource resource;
    const bool ok = resource.init();
    if (!ok)
        VUMO_LOG(VumoLogModule::Entry, "fail to init default resource, %s", VUMO_UTF8(resource.toString()));
    return ok;
}

QTranslator *VumoUpgradeEntry::initTranslator(const QString &name, const QString &lang)
{
    VUMO_LOG(VumoLogModule::Entry, "name:%s, lang:%s", VUMO_UTF8(name), VUMO_UTF8(lang));
    auto *translator = new QTranslator(this);
    const QString file = QStringLiteral(":locale/%1_%2").arg(name, lang);
    const bool loaded = translator->load(file);
    VUMO_LOG(VumoLogModule::Entry, "load %s language result: %s", VUMO_UTF8(file), vumoBoolText(loaded));
    translator->setProperty("lang", lang);
    if (!installTranslator(translator))
        VUMO_LOG(VumoLogModule::Entry, "fail install translator %s_%s", VUMO_UTF8(name), VUMO_UTF8(lang));
    return translator;
}

bool VumoUpgradeEntry::start()
{
    VUMO_LOG(VumoLogModule::Entry, "entry");
    if (controller)
        return true;
    controller = new VumoUpgradeController(this);
    controller->setRequest(request);
    connect(new VumoQuitSignals(this), &VumoQuitSignals::quitRequested, controller,
            &VumoUpgradeController::requestQuit);
    return true;
}
