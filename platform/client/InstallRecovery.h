#pragma once

#include <QString>

// An upgrade the updater could not finish (it was killed while changing the bundle) leaves its journal
// in the updater's data folder. The client mends the bundle before anything else, above all before
// the staging copy, which is the journal's backup, is refreshed from the half-upgraded bundle.
namespace InstallRecovery {

// Where the updater keeps its journal for the data path this client hands it.
QString journalPath(const QString &appDataPath);

// Replaces the journal's bundle with a copy of its backup and removes the journal. True when there was
// nothing to do or the bundle was restored; a journal that cannot be acted on stays.
bool recoverUnfinished(const QString &journal);

} // namespace InstallRecovery
