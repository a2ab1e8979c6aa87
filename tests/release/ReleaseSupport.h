#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

// Running vumo-release and reading what it wrote, for the tool's tests and the signed installs.
namespace ReleaseTest {

struct ToolRun {
    int exitCode = -1;
    QString output;
    QString errors;
};

ToolRun runTool(const QStringList &args);

// Makes a key pair in folder: folder/update_signing_key.pem and folder/update_key.pem.
bool makeKeys(const QString &folder);

// vumo-release with the usual versions and address, from oldBundle to newBundle into out.
ToolRun release(const QString &oldBundle, const QString &newBundle, const QString &out, const QString &key = {});

QJsonObject readJson(const QString &path);
QByteArray toJson(const QJsonObject &object);

// Copies the tree at from to to (cp -a) and lets change edit the copy.
bool copyTree(const QString &from, const QString &to, const std::function<void(const QString &)> &change = {});

void writeFile(const QString &path, const QByteArray &content, int mode = 0644);
QByteArray readBytes(const QString &path);

} // namespace ReleaseTest
