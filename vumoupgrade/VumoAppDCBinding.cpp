// The application object's side of the data-center library: callback registration, the start-up
// handshake, the preference refresh that starts the upgrade, and the shut-down call.
#include "VumoUpgradeEntry.h"
#include "VumoUpgradeEntry_p.h"

#include "VumoLog.h"
#include "controller/VumoUpgradeController.h"
#include "wordings/VumoWordings.h"

#include <vumo_appdc.h>

#include "VumoAppDCLookup.h"

#include <QDir>
#include <QTimer>

QString VumoUpgradeEntryPrivate::appDCLibName() { return QString::fromLatin1(libName()); }

// Both callbacks may run on any thread of the library: they only emit, the queued connections carry
// the values to the GUI thread.
void VumoUpgradeEntryPrivate::vumo_appdc_init_callback(int code, void *user)
{
    if (user)
        emit static_cast<VumoUpgradeEntry *>(user)->appdcInitFinished(code);
}

void VumoUpgradeEntryPrivate::vumo_appdc_preference_update_callback(unsigned int seq, int error, void *user)
{
    Q_UNUSED(seq);
    if (user)
        emit static_cast<VumoUpgradeEntry *>(user)->preferenceUpdated(error == 0);
}

bool VumoUpgradeEntryPrivate::regAppDCCallbacks(bool reg)
{
    Q_UNUSED(reg);
    const QString library = appDCLibName();
    const auto regInit =
        resolveAppDC<decltype(&vumo_appdc_reg_init_callback)>(library, "vumo_appdc_reg_init_callback");
    if (!regInit) {
        VUMO_LOG(VumoLogModule::Entry, "fail load vumo_appdc_reg_init_callback function");
        return false;
    }
    regInit(&VumoUpgradeEntryPrivate::vumo_appdc_init_callback, q_ptr);

    using RegisterPreference = decltype(&vumo_appdc_preference_reg_update_callback);
    const auto regPreference = resolveAppDC<RegisterPreference>(library, "vumo_appdc_preference_reg_update_callback");
    if (!regPreference) {
        VUMO_LOG(VumoLogModule::Entry, "fail load vumo_appdc_preference_reg_update_callback function");
        return false;
    }
    regPreference(&VumoUpgradeEntryPrivate::vumo_appdc_preference_update_callback, q_ptr);
    return true;
}

bool VumoUpgradeEntry::initAppDC()
{
    if (!d->regAppDCCallbacks(false))
        return false;

    const auto init = resolveAppDC<decltype(&vumo_appdc_init)>(VumoUpgradeEntryPrivate::appDCLibName(),
                                                               "vumo_appdc_init");
    if (!init) {
        VUMO_LOG(VumoLogModule::Entry, "fail load vumo_appdc_init function");
        return false;
    }

    const QString sep = QDir::separator();
    const QString dataFolder = appFolder() + sep + QStringLiteral("misc") + sep;
    const bool started = init(appName().toUtf8().constData(), 0x4000005A, dataFolder.toUtf8().constData());
    if (!started)
        VUMO_LOG(VumoLogModule::Entry, "fail to call vumo_appdc_init function");
    return started;
}

void VumoUpgradeEntry::onAppDCInitFinished(int code)
{
    // Only the first start-up result counts. Disconnecting does not recall a second result that was
    // queued before this one ran, hence the flag.
    disconnect(this, &VumoUpgradeEntry::appdcInitFinished, this, &VumoUpgradeEntry::onAppDCInitFinished);
    if (d->initResultReceived)
        return;
    d->initResultReceived = true;
    VUMO_LOG(VumoLogModule::Entry, "code:%d", code);

    if (code != 0) {
        if (controller)
            controller->fatalShow(VumoWordings::m_upgrade_init_error_p);
        return;
    }

    connect(this, &VumoUpgradeEntry::preferenceUpdated, this, &VumoUpgradeEntry::onPreferenceUpdated,
            Qt::QueuedConnection);
    QTimer::singleShot(20, this, [this] {
        const unsigned int seq = vumo_appdc_preference_update();
        VUMO_LOG(VumoLogModule::Entry, "vumo_appdc_preference_update seq: %u", seq);
        if (seq == 0) {
            // No request was made, so no callback will come: start now.
            VUMO_LOG_AS(VumoLogModule::Entry, "void VumoUpgradeEntry::onPreferenceUpdated(bool)", "success:%s",
                        vumoBoolText(false));
            if (controller)
                controller->startUpgrade();
        }
    });
    // The window is built while the wait runs; startUpgrade() then only shows it.
    if (controller)
        controller->prepareWindow();
}

void VumoUpgradeEntry::onPreferenceUpdated(bool success)
{
    VUMO_LOG(VumoLogModule::Entry, "success:%s", vumoBoolText(success));
    if (controller)
        controller->startUpgrade();
}

void VumoUpgradeEntry::uninitialize()
{
    VUMO_LOG(VumoLogModule::Entry, "entry");
    const auto uninit = resolveAppDC<decltype(&vumo_appdc_uninit)>(VumoUpgradeEntryPrivate::appDCLibName(),
                                                                   "vumo_appdc_uninit");
    if (!uninit) {
        VUMO_LOG(VumoLogModule::Entry, "fail load vumo_appdc_uninit function");
        return;
    }
    uninit();
}
