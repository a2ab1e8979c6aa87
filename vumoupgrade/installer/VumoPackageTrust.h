#pragma once

#include "VumoAnswerProof.h"

#include <QString>

// The publisher's proof for a downloaded package. A bundle that holds the publisher's key installs only
// packages whose answer is signed by it and whose SHA-256 is the signed one; a bundle without a key
// relies on the MD5 alone. Safe on worker threads.
namespace VumoPackageTrust {

// True when the package may be opened; otherwise logs, under module, which check failed.
bool verify(const QString &installedBundle, const VumoAnswerProof &proof, const QString &packagePath,
            const char *module);

} // namespace VumoPackageTrust
