#pragma once

#include <QString>
#include <QStringList>

// Starts the updater with the command line the client passes: from a fresh staging copy of the bundle
// this client runs from, never from the installed bundle itself, which the updater changes.
class UpgradeLauncher
{
public:
    // bundleContents: the bundle's Contents folder.
    explicit UpgradeLauncher(const QString &bundleContents);

    // The updater inside bundleRoot (the installed bundle or its staging copy).
    static QString updaterPath(const QString &bundleRoot);
    QStringList arguments(const QString &responseJson) const;
    bool launch(const QString &responseJson) const;

private:
    QString contents;
};
