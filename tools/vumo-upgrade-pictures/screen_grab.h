#pragma once

#include <QImage>

class QWidget;

// Waits until the window and the windows it owns (dialogs) are on the X server and painted, then
// reads the screen area of the window from the server: what a user would see there.
QImage grabFromScreen(QWidget *window);
