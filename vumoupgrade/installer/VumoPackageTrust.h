#pragma once

#include "signing/VumoAnswerProof.h"

class VumoVerifiedPackage;

#include <QString>

// The publisher's proof for a downloaded package. A bundle that holds the publisher's key installs only
// packages whose answer is signed by it and whose SHA-256 is the signed one; a bundle without a key
// relies on the MD5 alone. Safe on worker threads.
namespace VumoPackageTrust {

// True when the bundle holds no key or the answer is signed by it; otherwise logs, under module, which
// check failed. Checked before anything is downloaded, and again with the package.
bool answerIsTrusted(const QString &installedBundle, const VumoAnswerProof &proof, const char *module);

// True when the package may be opened: the answer is trusted and, with a key, the SHA-256 of the file
// that was checked (read through its descriptor, never by its name again) is the signed one; otherwise
// logs, under module, which check failed.
bool verify(const QString &installedBundle, const VumoAnswerProof &proof, const VumoVerifiedPackage &package,
            const char *module);

} // namespace VumoPackageTrust
