#include <vumo_upgrade/VumoThemer.h>

#include <vumo_upgrade/VumoResource.h>

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>

namespace Vumo {
namespace Upgrade {

namespace {

// How much of a disabled face is left.
constexpr qreal kDisabledOpacity = 0.4;

QString imagePath(const QString &name, bool highDensity)
{
    return QStringLiteral(":/theme/%1%2.png").arg(name, highDensity ? QStringLiteral("@2x") : QString());
}

QPixmap withOpacity(const QPixmap &source, qreal opacity)
{
    if (source.isNull() || opacity >= 1.0)
        return source;
    QPixmap faded(source.size());
    faded.setDevicePixelRatio(source.devicePixelRatio());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(qMax<qreal>(opacity, 0.0));
    painter.drawPixmap(0, 0, source);
    return faded;
}

} // namespace

class VumoThemerPrivate
{
public:
    QPixmap image(const QString &name) const
    {
        // Screens of a density above 1 get the double-size drawing where the theme has one.
        const bool highDensity = qApp && qApp->devicePixelRatio() > 1.0;
        if (highDensity) {
            QPixmap large(imagePath(name, true));
            if (!large.isNull()) {
                large.setDevicePixelRatio(2.0);
                return large;
            }
        }
        return QPixmap(imagePath(name, false));
    }

    QPixmap face(const QString &name, QIcon::Mode mode) const
    {
        switch (mode) {
        case QIcon::Normal:
            return image(name);
        case QIcon::Disabled:
            return withOpacity(image(name), kDisabledOpacity);
        case QIcon::Active: {
            const QPixmap hover = image(name + QStringLiteral("_hover"));
            return hover.isNull() ? image(name) : hover;
        }
        case QIcon::Selected: {
            const QPixmap pressed = image(name + QStringLiteral("_pressed"));
            return pressed.isNull() ? face(name, QIcon::Active) : pressed;
        }
        }
        return image(name);
    }

    mutable QHash<QString, QPixmap> pixmaps;
    mutable QHash<QString, QString> styleSheets;
};

VumoThemer *VumoThemer::instance()
{
    static VumoThemer themer;
    return &themer;
}

VumoThemer::VumoThemer()
    : d(new VumoThemerPrivate)
{
    // The theme lives in the default resources; registering them again is harmless.
    VumoResource().init();
}

VumoThemer::~VumoThemer() = default;

QPixmap VumoThemer::truncateIcon(const QString &name, QIcon::Mode mode, int alpha) const
{
    const int opacity = qBound(0, alpha, 255);
    const QString key = QStringLiteral("%1/%2/%3").arg(name).arg(int(mode)).arg(opacity);
    auto cached = d->pixmaps.constFind(key);
    if (cached != d->pixmaps.constEnd())
        return *cached;
    const QPixmap pixmap = withOpacity(d->face(name, mode), opacity / 255.0);
    d->pixmaps.insert(key, pixmap);
    return pixmap;
}

QString VumoThemer::styleSheet(const QString &name) const
{
    auto cached = d->styleSheets.constFind(name);
    if (cached != d->styleSheets.constEnd())
        return *cached;
    QString sheet;
    QFile file(QStringLiteral(":/theme/%1.qss").arg(name));
    if (!name.isEmpty() && file.open(QIODevice::ReadOnly))
        sheet = QString::fromUtf8(file.readAll());
    d->styleSheets.insert(name, sheet);
    return sheet;
}

} // namespace Upgrade
} // namespace Vumo
