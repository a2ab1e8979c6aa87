<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>brisklet</name>
    <message>
        <source>cancel</source>
        <extracomment>Button label.</extracomment>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>confirm</source>
        <extracomment>Button label that accepts a message or finishes the update.</extracomment>
        <translation>OK</translation>
    </message>
    <message>
        <source>cancelling</source>
        <extracomment>Shown while an installation is being cancelled.</extracomment>
        <translation>Cancelling…</translation>
    </message>
    <message>
        <source>file_size_kb</source>
        <extracomment>Size unit of the download progress.</extracomment>
        <translation>KB</translation>
    </message>
    <message>
        <source>file_size_mb</source>
        <extracomment>Size unit of the download progress.</extracomment>
        <translation>MB</translation>
    </message>
    <message>
        <source>file_size_gb</source>
        <extracomment>Size unit of the download progress.</extracomment>
        <translation>GB</translation>
    </message>
    <message>
        <source>file_size_tb</source>
        <extracomment>Size unit of the download progress.</extracomment>
        <translation>TB</translation>
    </message>
    <message>
        <source>file_size_pb</source>
        <extracomment>Size unit of the download progress.</extracomment>
        <translation>PB</translation>
    </message>
    <message>
        <source>file_size_eb</source>
        <extracomment>Size unit of the download progress.</extracomment>
        <translation>EB</translation>
    </message>
    <message>
        <source>file_size_zb</source>
        <extracomment>Size unit of the download progress.</extracomment>
        <translation>ZB</translation>
    </message>
    <message>
        <source>file_size_yb</source>
        <extracomment>Size unit of the download progress.</extracomment>
        <translation>YB</translation>
    </message>
    <message>
        <source>upgrade_checking_step_p</source>
        <extracomment>Step label.</extracomment>
        <translation>Checking for updates…</translation>
    </message>
    <message>
        <source>upgrade_downloading_step_p</source>
        <extracomment>Step label.</extracomment>
        <translation>Downloading update…</translation>
    </message>
    <message>
        <source>upgrade_installing_step_p</source>
        <extracomment>Step label.</extracomment>
        <translation>Installing update…</translation>
    </message>
    <message>
        <source>upgrade_install_finished_p</source>
        <extracomment>Shown when the update is done.</extracomment>
        <translation>The update is installed.</translation>
    </message>
    <message>
        <source>upgrade_init_error_p</source>
        <extracomment>The updater could not start its services.</extracomment>
        <translation>The updater could not start. Please try again later.</translation>
    </message>
    <message>
        <source>upgrade_tips_app_is_running_p</source>
        <extracomment>The app could not be closed for the update.</extracomment>
        <translation>The app could not be closed. Please quit it and try again.</translation>
    </message>
    <message>
        <source>upgrade_error_request_ugprade_p</source>
        <extracomment>The update check could not be sent.</extracomment>
        <translation>Could not check for updates. Please check your network and try again.</translation>
    </message>
    <message>
        <source>upgrade_error_check_upgrade_p</source>
        <extracomment>%1 = error code.</extracomment>
        <translation>The update check failed (error %1).</translation>
    </message>
    <message>
        <source>upgrade_error_parse_response_json_p</source>
        <extracomment>The update service's answer could not be understood.</extracomment>
        <translation>The update information could not be read.</translation>
    </message>
    <message>
        <source>upgrade_version_is_newest_p</source>
        <extracomment>Nothing to update.</extracomment>
        <translation>You already have the latest version.</translation>
    </message>
    <message>
        <source>upgrade_error_download_pkg_error_p</source>
        <extracomment>%1 = error code.</extracomment>
        <translation>The download failed (error %1).</translation>
    </message>
    <message>
        <source>upgrade_error_download_pkg_timeout_p</source>
        <extracomment>The download stalled.</extracomment>
        <translation>The download timed out. Please check your network and try again.</translation>
    </message>
    <message>
        <source>upgrade_error_disk_size_p</source>
        <extracomment>Not enough free disk space.</extracomment>
        <translation>There is not enough disk space for the update.</translation>
    </message>
    <message>
        <source>upgrade_title_ensure_cancel</source>
        <extracomment>Title or text of the cancel confirmation while checking.</extracomment>
        <translation>Stop the update?</translation>
    </message>
    <message>
        <source>upgrade_title_ensure_cancel_download</source>
        <extracomment>Title or text of the cancel confirmation while downloading.</extracomment>
        <translation>Stop downloading the update?</translation>
    </message>
    <message>
        <source>upgrade_title_ensure_cancel_install</source>
        <extracomment>Title or text of the cancel confirmation while installing.</extracomment>
        <translation>Stop installing the update?</translation>
    </message>
    <message>
        <source>upgrade_tip_ensure_cancel</source>
        <extracomment>Required update, while checking. %1 = application name.</extracomment>
        <translation>%1 needs this update before you can use it again. Stop anyway?</translation>
    </message>
    <message>
        <source>upgrade_tip_ensure_cancel_download</source>
        <extracomment>Required update, while downloading. %1 = application name.</extracomment>
        <translation>%1 needs this update before you can use it again. Stop the download anyway?</translation>
    </message>
    <message>
        <source>upgrade_tip_ensure_cancel_install</source>
        <extracomment>Required update, while installing. %1 = application name.</extracomment>
        <translation>%1 needs this update before you can use it again. Stop the installation anyway?</translation>
    </message>
    <message>
        <source>upgrade_tip_install_process_run_forbid_cancel_p</source>
        <extracomment>Refusal to cancel or close during installation.</extracomment>
        <translation>The update is being installed and cannot be stopped now.</translation>
    </message>
    <message>
        <source>upgrade_error_rollback_failed_p</source>
        <extracomment>The update failed and the old version could not be restored.</extracomment>
        <translation>The update failed and the previous version could not be restored. Please reinstall the app.</translation>
    </message>
    <message>
        <source>upgrade_error_backup_app_p</source>
        <extracomment>The app could not be backed up.</extracomment>
        <translation>The app could not be backed up before the update.</translation>
    </message>
    <message>
        <source>upgrade_error_make_temp_dir_p</source>
        <extracomment>No temporary folder for unpacking.</extracomment>
        <translation>A temporary folder for the update could not be created.</translation>
    </message>
    <message>
        <source>upgrade_error_hash_compare_p</source>
        <extracomment>The package's checksum does not match.</extracomment>
        <translation>The downloaded update is damaged. Please try again.</translation>
    </message>
    <message>
        <source>upgrade_error_pkg_not_exist_p</source>
        <extracomment>The downloaded package is missing.</extracomment>
        <translation>The update package could not be found.</translation>
    </message>
    <message>
        <source>upgrade_error_de_compress_p</source>
        <extracomment>The package could not be unpacked.</extracomment>
        <translation>The update package could not be unpacked.</translation>
    </message>
    <message>
        <source>upgrade_error_chmod_upgrade_app_p</source>
        <extracomment>The updater could not be made runnable.</extracomment>
        <translation>The updater could not be set up.</translation>
    </message>
    <message>
        <source>upgrade_error_run_app_process_p</source>
        <extracomment>The app could not be started after the update.</extracomment>
        <translation>The app could not be restarted. Please open it yourself.</translation>
    </message>
    <message>
        <source>upgrade_error_dettach_process_p</source>
        <extracomment>The full package could not be opened. %1 = error code.</extracomment>
        <translation>The update package could not be opened (error %1).</translation>
    </message>
    <message>
        <source>upgrade_error_chmod_app_p</source>
        <extracomment>The updated app could not be made runnable. %1 = error code.</extracomment>
        <translation>The updated app could not be set up (error %1).</translation>
    </message>
    <message>
        <source>upgrade_error_upgrade_p</source>
        <extracomment>Any other failure. %1 = error code.</extracomment>
        <translation>The update failed (error %1).</translation>
    </message>
    <message>
        <source>title_app_upgrade_request_privileges</source>
        <extracomment>Prompt of the administrator password dialog.</extracomment>
        <translation>The updater needs administrator rights to install the update.</translation>
    </message>
    <message>
        <source>upgrade_error_app_not_writable_p</source>
        <extracomment>The installed app cannot be written by this user, so an update that changes it in place is refused before the app is closed. %1 = the app's folder.</extracomment>
        <translation>The update cannot be installed because you cannot change the files in %1. Please update the app the way it was installed, or ask your administrator.</translation>
    </message>
</context>
</TS>
