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
    // False, with the reason on stderr, when the updater could not start or must not.
    bool launch(const QString &responseJson) const;

    // The package manager that installed this bundle and updates it ("dpkg"), empty when the client's
    // own updater does. Its packages mark the bundle with Contents/Resources/package-manager.
    QString packageManager() const;

private:
    QString contents;
};
