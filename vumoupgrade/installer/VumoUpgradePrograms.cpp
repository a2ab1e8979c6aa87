#include "installer/VumoUpgradePrograms.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace {

QString overridable(const char *variable, const QString &fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? fallback : value;
}

// Text that does not convert (three parts, a name) reads as 0: the older system.
bool isNewerSystem(const QString &version) { return double(version.toFloat()) > 10.14001; }

} // namespace

namespace VumoUpgradePrograms {

#ifdef Q_OS_MACOS

QString open() { return overridable("VUMO_UPGRADE_OPEN", QStringLiteral("/usr/bin/open")); }
QString adminRunner() { return overridable("VUMO_UPGRADE_ADMIN", QStringLiteral("/usr/bin/osascript")); }
QString osVersion() { return QSysInfo::productVersion(); }

#else

// The open tool is ours and travels with the updater inside the bundle.
QString open()
{
    return overridable("VUMO_UPGRADE_OPEN", QCoreApplication::applicationDirPath() + QStringLiteral("/vumo-open"));
}
QString adminRunner() { return overridable("VUMO_UPGRADE_ADMIN", QStringLiteral("/usr/bin/pkexec")); }

// Without a macOS version to read, the direct way is the default: no elevation prompt.
QString osVersion() { return qEnvironmentVariable("VUMO_UPGRADE_OS_VERSION", QStringLiteral("10.14")); }

#endif

QString killall() { return overridable("VUMO_UPGRADE_KILLALL", QStringLiteral("killall")); }
QString chmod() { return overridable("VUMO_UPGRADE_CHMOD", QStringLiteral("/bin/chmod")); }
QString cp() { return overridable("VUMO_UPGRADE_CP", QStringLiteral("cp")); }

bool forksPrograms(const QString &version) { return isNewerSystem(version); }

bool elevatesThroughPrompt(const QString &version) { return isNewerSystem(version); }

} // namespace VumoUpgradePrograms
