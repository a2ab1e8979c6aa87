#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class VumoUpgradeController;

class VumoUpgradeControllerPrivate : public QObject
{
    Q_OBJECT
public:
    explicit VumoUpgradeControllerPrivate(VumoUpgradeController *q);
    ~VumoUpgradeControllerPrivate() override;

    static QString appDCLibName();

    QString sdkVersion;
    QString engineVersion;
    QString callerName;
    QString installedAppDirPath;
    QString appResponseJson;
    QStringList processesShouldKill;
    QString standardTempPath;
    QString website;
    VumoUpgradeController *q_ptr;
};
