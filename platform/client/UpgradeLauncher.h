#pragma once

#include <QString>
#include <QStringList>

// Starts the updater of the bundle this client runs from, with the command line the client passes.
class UpgradeLauncher
{
public:
    // bundleContents: the bundle's Contents folder.
    explicit UpgradeLauncher(const QString &bundleContents);

    QString updaterPath() const;
    QStringList arguments(const QString &responseJson) const;
    bool launch(const QString &responseJson) const;

private:
    QString contents;
};
