#pragma once

#include <QString>

// A record of an installation that changes the installed bundle, kept in the updater's data folder from
// before the first file operation until the run's result. A run killed in between (SIGKILL, power loss)
// leaves it behind, and the next start restores the bundle from the backup it names.
//
// File: "vumo-install-journal 1", "bundle <path>", "backup <path>", then "entry <relative path>" for
// each entry before it is applied; paths percent-encoded, one a line.
namespace VumoInstallJournal {

// The updater's data folder, set once at start; without it no journal is kept.
void setFolder(const QString &folder);
QString path();

// Starts the journal of a run on bundle restored from backup; the header is on disk when it returns
// true. Entries are written as the walk goes, without a sync each: the restore does not depend on them.
bool begin(const QString &bundle, const QString &backup);
void addEntry(const QString &relativePath);
// The run's result is in and the bundle is the old or the new version: the journal goes.
void finish();

// Restores the bundle of an unfinished journal from its backup, then removes the journal. False when
// a journal was there and the restore failed; it stays for the next start.
bool recoverUnfinished();

} // namespace VumoInstallJournal
