#pragma once

class QApplication;

// Process-wide attributes; must run before the application object exists.
void initAppAttribute();

// Stores the primary screen's scale as the text property "scale_factor" ("100", "150", "200", ...).
void applyScaleFactor(QApplication &app);
