#pragma once

#include <vumo_upgrade/VumoUpgradeGlobal.h>

class QWidget;

namespace Vumo {
namespace Upgrade {

class VUMO_UPGRADE_EXPORT VumoMacUtils
{
public:
    // Lets the content of a framed window reach under the system title bar and hides the bar's
    // text and buttons. Only macOS draws such a bar into the window; elsewhere this does nothing.
    static void hideMacTitlebar(QWidget *widget);
};

} // namespace Upgrade
} // namespace Vumo
