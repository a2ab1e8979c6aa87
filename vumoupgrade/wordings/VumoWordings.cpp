#include "wordings/VumoWordings.h"

#include <QCoreApplication>

#define VUMO_DEFINE_WORDING(key) QString VumoWordings::m_##key;
VUMO_UPGRADE_WORDING_KEYS(VUMO_DEFINE_WORDING)
#undef VUMO_DEFINE_WORDING

void VumoWordings::translate()
{
#define VUMO_TRANSLATE_WORDING(key) m_##key = QCoreApplication::translate("brisklet", #key, nullptr, -1);
    VUMO_UPGRADE_WORDING_KEYS(VUMO_TRANSLATE_WORDING)
#undef VUMO_TRANSLATE_WORDING
}

QStringList VumoWordings::keys()
{
#define VUMO_LIST_WORDING(key) QStringLiteral(#key),
    return {VUMO_UPGRADE_WORDING_KEYS(VUMO_LIST_WORDING)};
#undef VUMO_LIST_WORDING
}
