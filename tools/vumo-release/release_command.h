#pragma once

#include <QString>

namespace VumoRelease {

// Exit codes: 0 done, 1 failed, 2 the command line is wrong.
constexpr int kFailed = 1;
constexpr int kUsageError = 2;

struct ReleaseRequest {
    QString oldBundle;
    QString newBundle;
    QString fromText;
    QString toText;
    QString baseUrl;
    QString outFolder;
    QString keyPath;
    QString appName;
};

int runRelease(const ReleaseRequest &request);
int runKeygen(const QString &folder);
int runCheck(const QString &answerPath, const QString &publicKeyPath);

} // namespace VumoRelease
