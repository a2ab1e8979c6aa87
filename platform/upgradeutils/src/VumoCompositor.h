#pragma once

namespace Vumo {
namespace Upgrade {

// Whether translucent window pixels will be blended with what lies behind them. Without a
// compositing manager an X server shows transparent pixels as black, so shadows must not be drawn.
bool isCompositingActive();

} // namespace Upgrade
} // namespace Vumo
