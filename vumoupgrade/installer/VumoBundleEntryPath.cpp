#include "installer/VumoBundleEntryPath.h"

#include <QStringList>

namespace VumoBundleEntryPath {

namespace {

bool isClimb(const QString &component) { return component == QLatin1String(".."); }

} // namespace

bool staysInside(const Vumo::Upgrade::VumoOnlineVersionInfo &entry)
{
    const QString &name = entry.name;
    if (name.isEmpty() || name == QLatin1String(".") || isClimb(name) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return false;
    QString folder = entry.folder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.contains(QChar(0)))
        return false;
    for (const QString &component : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (isClimb(component))
            return false;
    }
    return true;
}

QString relativePath(const Vumo::Upgrade::VumoOnlineVersionInfo &entry)
{
    QString path;
    if (!entry.folder.isEmpty()) {
        QString folder = entry.folder;
        path = QLatin1Char('/') + folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    return path + QLatin1Char('/') + entry.name;
}

} // namespace VumoBundleEntryPath
