#pragma once

#include <QImage>

namespace Vumo {
namespace Upgrade {

// A blurred square whose corners and edges are stretched around a window's surface: corners of
// 2 * margin, one stretchable row and column in the middle. Black, alpha = shadow density.
QImage makeShadowTile(int margin, qreal strength);

} // namespace Upgrade
} // namespace Vumo
