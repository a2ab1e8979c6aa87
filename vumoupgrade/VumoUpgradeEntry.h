#pragma once

#include "controller/VumoUpgradeRequest.h"

#include <QApplication>

class QTranslator;
class VumoUpgradeController;
class VumoUpgradeEntryPrivate;

// The application object: command line, per-user folders, data-center start-up, look, crash handler,
// resources and translations, then the controller that runs the upgrade.
class VumoUpgradeEntry : public QApplication
{
    Q_OBJECT
public:
    VumoUpgradeEntry(int &argc, char **argv);
    ~VumoUpgradeEntry() override;

    bool initialize();
    bool start();
    void uninitialize();

    QString appFolder() const;
    QString appName() const;

signals:
    void appdcInitFinished(int code);
    void preferenceUpdated(bool success);

private slots:
    void onAppDCInitFinished(int code);
    void onPreferenceUpdated(bool success);

private:
    void initLogger();
    bool initAppDC();
    void initAppCommonStyle();
    bool initBreakpad();
    bool initResources();
    QTranslator *initTranslator(const QString &name, const QString &lang);
    void parseCommandLine();

    VumoUpgradeRequest request;
    VumoUpgradeController *controller = nullptr;
    VumoUpgradeEntryPrivate *d;

    friend class VumoUpgradeEntryPrivate;
};
