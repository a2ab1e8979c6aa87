#pragma once

#include <QString>

class VumoUpgradeEntry;

class VumoUpgradeEntryPrivate
{
public:
    explicit VumoUpgradeEntryPrivate(VumoUpgradeEntry *q);

    static QString appDCLibName();
    static void vumo_appdc_init_callback(int code, void *user);
    static void vumo_appdc_preference_update_callback(unsigned int seq, int error, void *user);

    bool regAppDCCallbacks(bool reg);
    int getCurrentLanguage() const;

    const QString appNameOption = QStringLiteral("app_name");
    const QString sdkVersionOption = QStringLiteral("sdk_version");
    const QString engineVersionOption = QStringLiteral("engine_version");
    const QString officialWebsiteOption = QStringLiteral("offcial_website");
    const QString responseJsonOption = QStringLiteral("response_json");
    const QString appDirPathOption = QStringLiteral("app_dir_path");
    const QString standAppDataPathOption = QStringLiteral("stand_app_data_path");
    const QString standTempPathOption = QStringLiteral("stand_temp_path");
    const QString processShouldKillOption = QStringLiteral("process_should_kill");

    bool initResultReceived = false;
    VumoUpgradeEntry *q_ptr;
};
