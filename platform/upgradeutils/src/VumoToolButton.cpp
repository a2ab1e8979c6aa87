#include <vumo_upgrade/VumoToolButton.h>

#include <vumo_upgrade/VumoThemer.h>

#include <QAction>
#include <QActionEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace Vumo {
namespace Upgrade {

namespace {

// Room between an aligned text and the button's side.
constexpr int kTextPadding = 10;

} // namespace

class VumoToolButtonPrivate
{
public:
    QString name;
    Qt::Alignment alignment = Qt::AlignCenter;
    bool actionVisible = true; // the attached action's visibility as last applied

    QIcon::Mode faceMode(const VumoToolButton *button) const
    {
        if (!button->isEnabled())
            return QIcon::Disabled;
        if (button->isDown() || button->isChecked())
            return QIcon::Selected;
        return button->underMouse() ? QIcon::Active : QIcon::Normal;
    }
};

VumoToolButton::VumoToolButton(const QString &name, QWidget *parent)
    : QToolButton(parent), d(new VumoToolButtonPrivate)
{
    d->name = name;
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

VumoToolButton::~VumoToolButton() = default;

void VumoToolButton::setTextAlignment(Qt::Alignment alignment)
{
    d->alignment = alignment;
    update();
}

Qt::Alignment VumoToolButton::textAlignment() const { return d->alignment; }

void VumoToolButton::attachAction(QAction *action, QWidget *receiver)
{
    setDefaultAction(action);
    if (!action)
        return;
    if (receiver)
        receiver->addAction(action);
    d->actionVisible = action->isVisible();
    setVisible(d->actionVisible);
}

QSize VumoToolButton::sizeHint() const
{
    const QSize face = d->name.isEmpty()
        ? QSize()
        : VumoThemer::instance()->truncateIcon(d->name, QIcon::Normal, 255).size();
    const QSize label(fontMetrics().horizontalAdvance(text()) + 2 * kTextPadding, fontMetrics().height() + 12);
    return face.expandedTo(label);
}

void VumoToolButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QString label = option.text;
    // The style paints the panel (the theme's background, border and state colours); face and text
    // are drawn here, where the alignment can be chosen.
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);

    if (!d->name.isEmpty()) {
        const QPixmap face = VumoThemer::instance()->truncateIcon(d->name, d->faceMode(this), 255);
        const QSize faceSize = face.size() / face.devicePixelRatio();
        const QRect target = QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, faceSize, rect());
        painter.drawPixmap(target, face);
    }
    if (!label.isEmpty()) {
        const bool aligned = d->alignment & (Qt::AlignLeft | Qt::AlignRight);
        const QRect area = rect().adjusted(aligned ? kTextPadding : 2, 0, aligned ? -kTextPadding : -2, 0);
        const QString shown = fontMetrics().elidedText(label, Qt::ElideRight, area.width());
        painter.drawItemText(area, int(d->alignment) | Qt::TextShowMnemonic, palette(), isEnabled(), shown, QPalette::ButtonText);
    }
}

void VumoToolButton::actionEvent(QActionEvent *event)
{
    QToolButton::actionEvent(event);
    QAction *action = event->action();
    if (event->type() == QEvent::ActionChanged && action && action == defaultAction()
        && action->isVisible() != d->actionVisible) {
        d->actionVisible = action->isVisible();
        setVisible(d->actionVisible);
    }
}

} // namespace Upgrade
} // namespace Vumo
