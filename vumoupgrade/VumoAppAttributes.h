#pragma once

class QApplication;

// Process-wide attributes; must run before the application object exists.
void initAppAttribute();

// Right after the application object exists: lets the platform settle what initAppAttribute() asked
// of it for start-up, then gives the environment back as the updater found it, for the programs it
// starts.
void settleStartupEnvironment();

// Stores the primary screen's scale as the text property "scale_factor" ("100", "150", "200", ...).
void applyScaleFactor(QApplication &app);
