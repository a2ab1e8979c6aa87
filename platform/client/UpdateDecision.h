#pragma once

#include <QString>

// What the client does with an update check's answer: start the updater only for a version newer than
// the one installed, the way a client that passes the answer on with -response_json must.
struct UpdateDecision {
    enum Kind { Newer, Newest, Failed };
    Kind kind = Failed;
    unsigned int target = 0;
    QString text;  // for the user
};

// code and json as the data-center library reports them; installed: this bundle's version.
UpdateDecision decideUpdate(int code, const QString &json, unsigned int installed);

// After an update the client finds the version it was promised, or says it did not get it.
namespace PromisedVersion {
// Remembers target in folder before the updater starts; false when it cannot be written.
bool remember(const QString &folder, unsigned int target);
// Empty when nothing was promised; otherwise a line saying whether installed is the promised version.
// The promise is used up either way.
QString verify(const QString &folder, unsigned int installed);
} // namespace PromisedVersion
