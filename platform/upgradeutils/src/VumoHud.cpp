#include "VumoHud.h"

#include "VumoBusyIndicator.h"
#include "VumoScrim.h"

#include <vumo_upgrade/VumoThemer.h>

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace Vumo {
namespace Upgrade {

namespace {

constexpr int kMaxTextWidth = 280;
constexpr int kSideRoom = 32; // between the card and the parent's sides
const QColor kBusyScrimColour(14, 20, 36, 56);

QLabel *makeLabel(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

VumoHud::VumoHud(Kind kind, QWidget *parent, const QString &text, const QString &detail, const QPoint &offset)
    : QWidget(parent), offset_(offset)
{
    setObjectName(QStringLiteral("vumo_hud"));
    setStyleSheet(VumoThemer::instance()->styleSheet(QStringLiteral("vumo_hud")));
    // A message lets the user go on; a busy overlay holds clicks back from what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents, kind == Text);

    if (kind == Busy)
        new VumoScrim(this, kBusyScrimColour);
    card_ = new QWidget(this);
    card_->setObjectName(QStringLiteral("hud_card"));
    auto *layout = new QVBoxLayout(card_);
    layout->setSpacing(8);
    if (kind == Busy)
        layout->setContentsMargins(24, 18, 24, 16);
    else
        layout->setContentsMargins(20, 11, 20, 11);
    if (kind == Busy)
        layout->addWidget(new VumoBusyIndicator(card_), 0, Qt::AlignHCenter);
    text_ = makeLabel(QStringLiteral("hud_text"), text, card_);
    layout->addWidget(text_);
    if (!detail.isEmpty()) {
        detail_ = makeLabel(QStringLiteral("hud_detail"), detail, card_);
        layout->addWidget(detail_);
    }
    if (parent)
        parent->installEventFilter(this);
    place();
    raise();
}

void VumoHud::dismiss()
{
    hide();
    deleteLater();
}

bool VumoHud::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void VumoHud::place()
{
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    setGeometry(parent->rect());
    ensurePolished();
    card_->ensurePolished();
    const int textWidth = qMax(0, qMin(kMaxTextWidth, width() - 2 * kSideRoom));
    for (QLabel *label : {text_, detail_}) {
        if (!label)
            continue;
        label->ensurePolished();
        // Short messages keep their own width; long ones wrap within the limit.
        const int natural = label->fontMetrics().horizontalAdvance(label->text()) + 1;
        label->setFixedWidth(qMin(natural, textWidth));
    }
    card_->adjustSize();
    QRect area(QPoint(0, 0), card_->size());
    area.moveCenter(rect().center() + offset_);
    card_->setGeometry(area);
}

} // namespace Upgrade
} // namespace Vumo
