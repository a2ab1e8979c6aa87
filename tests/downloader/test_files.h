#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Deterministic content of a given size, different for each seed.
QByteArray patternBytes(qint64 size, quint32 seed);
bool writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);
// Every entry of a folder, hidden ones included, sorted.
QStringList folderEntries(const QString &folder);
