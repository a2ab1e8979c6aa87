#include <vumo_upgrade/VumoMacUtils.h>

namespace Vumo {
namespace Upgrade {

// Window managers of other systems draw their frames outside the window: nothing to hide.
void VumoMacUtils::hideMacTitlebar(QWidget *) {}

} // namespace Upgrade
} // namespace Vumo
