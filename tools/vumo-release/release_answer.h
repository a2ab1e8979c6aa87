#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QString>

namespace VumoRelease {

struct AnswerRequest {
    unsigned fromVersion = 0;
    unsigned toVersion = 0;
    int updateType = 1;          // 1 incremental, 2 full
    QString downloadUrl;
    QString packagePath;         // the file the address serves, for its digests
    QJsonArray files;
    QByteArray privateKeyPem;    // empty: the answer goes unsigned
};

// Writes the check's answer for request to answerPath; false with error set.
bool writeAnswer(const AnswerRequest &request, const QString &answerPath, QString *error);

// Reads an answer as the updater does, and with a public key checks its signature. Empty when the
// answer passes, otherwise what is wrong.
QString checkAnswer(const QByteArray &answer, const QByteArray &publicPem);

} // namespace VumoRelease
