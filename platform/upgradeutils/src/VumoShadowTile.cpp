#include "VumoShadowTile.h"

#include <QVector>

namespace Vumo {
namespace Upgrade {

namespace {

// One horizontal and one vertical box blur of the alpha values; three rounds approach a Gaussian.
void boxBlur(QVector<float> &alpha, int side, int radius)
{
    QVector<float> buffer(alpha.size());
    const float window = 2.0f * radius + 1.0f;
    for (int pass = 0; pass < 2; ++pass) {
        for (int line = 0; line < side; ++line) {
            auto at = [&](int i) -> float & {
                return pass == 0 ? alpha[line * side + i] : alpha[i * side + line];
            };
            float sum = 0.0f;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < side) ? at(i) : 0.0f;
            for (int i = 0; i < side; ++i) {
                buffer[pass == 0 ? line * side + i : i * side + line] = sum / window;
                const int leaving = i - radius, entering = i + radius + 1;
                sum += (entering < side ? at(entering) : 0.0f) - (leaving >= 0 ? at(leaving) : 0.0f);
            }
        }
        alpha.swap(buffer);
    }
}

} // namespace

QImage makeShadowTile(int margin, qreal strength)
{
    const int side = 4 * margin + 1;
    QVector<float> alpha(side * side, 0.0f);
    // The surface occupies everything but the margin; the blur spreads it into the margin.
    for (int y = margin; y < side - margin; ++y)
        for (int x = margin; x < side - margin; ++x)
            alpha[y * side + x] = 1.0f;
    const int radius = qMax(1, margin / 2);
    for (int round = 0; round < 3; ++round)
        boxBlur(alpha, side, radius);

    QImage tile(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(tile.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = qRgba(0, 0, 0, qBound(0, qRound(alpha[y * side + x] * strength * 255.0), 255));
    }
    return tile;
}

} // namespace Upgrade
} // namespace Vumo
