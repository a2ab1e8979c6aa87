#pragma once

#include "wordings/VumoWordingKeys.h"

#include <QString>
#include <QStringList>

// Every user-visible text of the updater. Empty until translate() has run once the translators are
// installed; a key without a translation shows the key itself.
class VumoWordings
{
public:
#define VUMO_DECLARE_WORDING(key) static QString m_##key;
    VUMO_UPGRADE_WORDING_KEYS(VUMO_DECLARE_WORDING)
#undef VUMO_DECLARE_WORDING

    static void translate();

    // The keys in table order (for checks against the translation files).
    static QStringList keys();
};
