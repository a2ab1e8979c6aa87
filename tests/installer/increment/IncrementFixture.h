#pragma once

#include "TreeSnapshot.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// Entries for IncrementFixture::archive and IncrementFixture::fileList.
QJsonObject archiveFile(const QString &name, const QString &text = QStringLiteral("x\n"), int mode = 0644);
QJsonObject archiveLink(const QString &name, const QString &target);
QJsonObject listEntry(int operation, const QString &name, const QString &folder);

// One incremental install run in a private folder: a staging copy of version 1000 that the installer
// runs from, the installed bundle (a copy of it), a package and its file list, and the program that
// runs the installer, placed inside the staging copy.
class IncrementFixture
{
public:
    IncrementFixture();

    QString root() const { return folder.path(); }
    QString staging() const { return folder.filePath(QStringLiteral("staging/TamoVideoConference.app")); }
    QString installed() const { return folder.filePath(QStringLiteral("installed/TamoVideoConference.app")); }
    QString packagePath() const { return folder.filePath(QStringLiteral("pkg/TamoVideoConference_1001.zip")); }
    QString openRecord() const { return folder.filePath(QStringLiteral("open.rec")); }

    // Entries of the archive ({name, text, mode} / {name, link} / {name, dir}) and of the file list.
    QJsonArray archive;
    QJsonArray fileList;
    // Writes the archive; false when the maker failed.
    bool writePackage();
    QString packageMd5() const;
    // Takes a package made elsewhere, with its file list: a JSON array, or a whole update answer whose
    // signature and digests the installer then checks too.
    bool usePackage(const QString &zipPath, const QByteArray &fileListOrAnswer);

    // The installed bundle as it is now, and as version 1001 must leave it.
    TreeSnapshot oldTree;
    TreeSnapshot newTree;

    struct Result {
        int code = 0;
        int subCode = 0;
        bool began = false;
        bool finished = false;
        QString output;
        QString log; // the installer's log lines (the data-center library writes them to stderr)
    };
    // Runs the installer; wrapper (if any) is a command line the program's own command follows.
    Result run(const QString &md5, const QStringList &wrapper = {}, const QString &abortMode = {},
               const QStringList &extraEnvironment = {}, const QString &installedBundle = {});
    // installedBundle: the bundle to upgrade, the installed copy unless given.
    QStringList runnerCommand(const QString &md5, const QString &abortMode = {}, const QString &installedBundle = {}) const;
    QStringList environment() const;

    // The standard 1001 package: upgrade, erase, append into a new folder, an unlisted file.
    void useStandardPackage();
    // Many small appended files, so a run can be interrupted in the middle of its walk.
    void useManyFilesPackage(int count);

private:
    void buildOldTree();
    void expectNewTree(const std::function<void(const QString &)> &change);

    QTemporaryDir folder;
};
