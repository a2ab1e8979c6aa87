#include <vumo_upgrade/VumoIndicatorWrapper.h>

#include "VumoDialog.h"
#include "VumoHud.h"

#include <QTimer>

namespace Vumo {
namespace Upgrade {

namespace {

constexpr int kTextHudMs = 2000;

} // namespace

QWidget *VumoIndicatorWrapper::showDialog(QWidget *parent, const QString &text, const QStringList &buttons,
                                          DialogCallback callback, const DialogParam &param)
{
    return new VumoDialog(parent, text, buttons, std::move(callback), param);
}

void VumoIndicatorWrapper::showTextHUD(QWidget *parent, const QString &text, const QPoint &offset, bool persistent)
{
    if (!parent)
        return;
    hideHUD(parent);
    auto *hud = new VumoHud(VumoHud::Text, parent, text, QString(), offset);
    hud->show();
    if (!persistent)
        QTimer::singleShot(kTextHudMs, hud, &VumoHud::dismiss);
}

void VumoIndicatorWrapper::showProgressHUD(QWidget *parent, const QString &text, const QString &detail)
{
    if (!parent)
        return;
    hideHUD(parent);
    (new VumoHud(VumoHud::Busy, parent, text, detail, QPoint()))->show();
}

void VumoIndicatorWrapper::hideHUD(QWidget *parent)
{
    if (!parent)
        return;
    for (VumoHud *hud : parent->findChildren<VumoHud *>(QString(), Qt::FindDirectChildrenOnly))
        if (!hud->isHidden()) // not dismissed yet
            hud->dismiss();
}

} // namespace Upgrade
} // namespace Vumo
