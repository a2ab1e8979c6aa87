#pragma once

#include "window/VumoUpgradeWindow.h"

#include <functional>

class QLabel;
class QProgressBar;
class QWidget;

namespace Vumo {
namespace Upgrade {
class VumoToolButton;
}
}

class VumoUpgradeWindowPrivate
{
public:
    int shadowMargin = 0;
    bool windowCloseEnabled = true;
    std::function<bool()> closeGuard;
    VumoUpgradeWindow::ProcessStep processStep = VumoUpgradeWindow::CheckStep;
    QProgressBar *progressBar = nullptr;
    QWidget *closeContainer = nullptr;
    QString website;
    QLabel *sizeLabel = nullptr;
    QLabel *stepLabel = nullptr;
    QLabel *finishLabel = nullptr;
    Vumo::Upgrade::VumoToolButton *cancelButton = nullptr;
    Vumo::Upgrade::VumoToolButton *finishButton = nullptr;
};
