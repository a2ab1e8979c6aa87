#pragma once

#include <QString>

#include <functional>
#include <vector>

class QAction;
class VumoUpgradeWindow;

// One state of the upgrade window, brought about through the calls the controller makes.
struct PictureScene
{
    QString name;
    std::function<void(VumoUpgradeWindow &window)> apply;
};

// Every state worth a picture, in the order a run goes through them.
std::vector<PictureScene> pictureScenes();
