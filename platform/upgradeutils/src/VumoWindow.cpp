#include <vumo_upgrade/VumoWindow.h>

#include <vumo_upgrade/VumoThemer.h>
#include <vumo_upgrade/VumoTitleBar.h>

#include <QResizeEvent>
#include <QVBoxLayout>

namespace Vumo {
namespace Upgrade {

namespace {

Qt::WindowFlags systemFlags(VumoWindow::Flags flags)
{
    Qt::WindowFlags system = Qt::Window | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint;
    if (!flags.testFlag(VumoWindow::TaskbarHint))
        system |= Qt::Tool;
    if (flags.testFlag(VumoWindow::MaximizeButtonHint))
        system |= Qt::WindowMaximizeButtonHint;
    return system;
}

} // namespace

class VumoWindowPrivate
{
public:
    VumoWindow::AspectRatioFlag aspectRatio = VumoWindow::FreeAspectRatio;
    qreal ratio = 0.0; // width / height of the first shown size
    bool adjusting = false;
    QWidget *central = nullptr;
    VumoTitleBar *titleBar = nullptr;
};

VumoWindow::VumoWindow(const QString &name, Flags flags, QObject *parent, AspectRatioFlag aspectRatio)
    : VumoWidget(qobject_cast<QWidget *>(parent), systemFlags(flags)), d(new VumoWindowPrivate)
{
    d->aspectRatio = aspectRatio;
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose, flags.testFlag(DeleteOnCloseHint));
    if (parent && !parentWidget())
        connect(parent, &QObject::destroyed, this, [this] { delete this; });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (flags.testFlag(TitleBarHint)) {
        d->titleBar = new VumoTitleBar(flags, this);
        layout->addWidget(d->titleBar);
    }
    d->central = new QWidget(this);
    d->central->setObjectName(QStringLiteral("central_widget"));
    layout->addWidget(d->central, 1);

    setStyleSheet(VumoThemer::instance()->styleSheet(name));
}

VumoWindow::~VumoWindow() = default;

QWidget *VumoWindow::centralWidget() const { return d->central; }

VumoTitleBar *VumoWindow::titleBar() const { return d->titleBar; }

void VumoWindow::showEvent(QShowEvent *event)
{
    if (d->ratio <= 0.0 && height() > 0)
        d->ratio = qreal(width()) / height();
    VumoWidget::showEvent(event);
}

void VumoWindow::resizeEvent(QResizeEvent *event)
{
    VumoWidget::resizeEvent(event);
    const bool free = windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
    if (d->aspectRatio != KeepAspectRatio || d->ratio <= 0.0 || d->adjusting || free)
        return;
    const QSize now = event->size();
    const QSize before = event->oldSize();
    // The side that changed leads; when both changed, the width does.
    QSize wanted = now;
    if (before.isValid() && now.width() == before.width())
        wanted.setWidth(qRound(now.height() * d->ratio));
    else
        wanted.setHeight(qRound(now.width() / d->ratio));
    if (wanted == now)
        return;
    d->adjusting = true;
    resize(wanted);
    d->adjusting = false;
}

} // namespace Upgrade
} // namespace Vumo
