<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>brisklet</name>
    <message>
        <source>cancel</source>
        <extracomment>Button label.</extracomment>
        <translation>取消</translation>
    </message>
    <message>
        <source>confirm</source>
        <extracomment>Button label that accepts a message or finishes the update.</extracomment>
        <translation>確定</translation>
    </message>
    <message>
        <source>cancelling</source>
        <extracomment>Shown while an installation is being cancelled.</extracomment>
        <translation>正在取消…</translation>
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
        <translation>正在檢查更新…</translation>
    </message>
    <message>
        <source>upgrade_downloading_step_p</source>
        <extracomment>Step label.</extracomment>
        <translation>正在下載更新…</translation>
    </message>
    <message>
        <source>upgrade_installing_step_p</source>
        <extracomment>Step label.</extracomment>
        <translation>正在安裝更新…</translation>
    </message>
    <message>
        <source>upgrade_install_finished_p</source>
        <extracomment>Shown when the update is done.</extracomment>
        <translation>更新已安裝完成。</translation>
    </message>
    <message>
        <source>upgrade_init_error_p</source>
        <extracomment>The updater could not start its services.</extracomment>
        <translation>更新程式啟動失敗，請稍後再試。</translation>
    </message>
    <message>
        <source>upgrade_tips_app_is_running_p</source>
        <extracomment>The app could not be closed for the update.</extracomment>
        <translation>應用程式未能關閉，請結束應用程式後再試。</translation>
    </message>
    <message>
        <source>upgrade_error_request_ugprade_p</source>
        <extracomment>The update check could not be sent.</extracomment>
        <translation>無法檢查更新，請檢查網路後再試。</translation>
    </message>
    <message>
        <source>upgrade_error_check_upgrade_p</source>
        <extracomment>%1 = error code.</extracomment>
        <translation>檢查更新失敗（錯誤碼：%1）。</translation>
    </message>
    <message>
        <source>upgrade_error_parse_response_json_p</source>
        <extracomment>The update service's answer could not be understood.</extracomment>
        <translation>無法讀取更新資訊。</translation>
    </message>
    <message>
        <source>upgrade_version_is_newest_p</source>
        <extracomment>Nothing to update.</extracomment>
        <translation>目前已是最新版本。</translation>
    </message>
    <message>
        <source>upgrade_error_download_pkg_error_p</source>
        <extracomment>%1 = error code.</extracomment>
        <translation>下載更新失敗（錯誤碼：%1）。</translation>
    </message>
    <message>
        <source>upgrade_error_download_pkg_timeout_p</source>
        <extracomment>The download stalled.</extracomment>
        <translation>下載逾時，請檢查網路後再試。</translation>
    </message>
    <message>
        <source>upgrade_error_disk_size_p</source>
        <extracomment>Not enough free disk space.</extracomment>
        <translation>磁碟空間不足，無法更新。</translation>
    </message>
    <message>
        <source>upgrade_title_ensure_cancel</source>
        <extracomment>Title or text of the cancel confirmation while checking.</extracomment>
        <translation>確定要取消更新嗎？</translation>
    </message>
    <message>
        <source>upgrade_title_ensure_cancel_download</source>
        <extracomment>Title or text of the cancel confirmation while downloading.</extracomment>
        <translation>確定要停止下載更新嗎？</translation>
    </message>
    <message>
        <source>upgrade_title_ensure_cancel_install</source>
        <extracomment>Title or text of the cancel confirmation while installing.</extracomment>
        <translation>確定要停止安裝更新嗎？</translation>
    </message>
    <message>
        <source>upgrade_tip_ensure_cancel</source>
        <extracomment>Required update, while checking. %1 = application name.</extracomment>
        <translation>%1 需要完成此更新後才能繼續使用，確定要取消嗎？</translation>
    </message>
    <message>
        <source>upgrade_tip_ensure_cancel_download</source>
        <extracomment>Required update, while downloading. %1 = application name.</extracomment>
        <translation>%1 需要完成此更新後才能繼續使用，確定要停止下載嗎？</translation>
    </message>
    <message>
        <source>upgrade_tip_ensure_cancel_install</source>
        <extracomment>Required update, while installing. %1 = application name.</extracomment>
        <translation>%1 需要完成此更新後才能繼續使用，確定要停止安裝嗎？</translation>
    </message>
    <message>
        <source>upgrade_tip_install_process_run_forbid_cancel_p</source>
        <extracomment>Refusal to cancel or close during installation.</extracomment>
        <translation>正在安裝更新，暫時無法取消。</translation>
    </message>
    <message>
        <source>upgrade_error_rollback_failed_p</source>
        <extracomment>The update failed and the old version could not be restored.</extracomment>
        <translation>更新失敗，且無法還原至先前的版本，請重新安裝應用程式。</translation>
    </message>
    <message>
        <source>upgrade_error_backup_app_p</source>
        <extracomment>The app could not be backed up.</extracomment>
        <translation>更新前備份應用程式失敗。</translation>
    </message>
    <message>
        <source>upgrade_error_make_temp_dir_p</source>
        <extracomment>No temporary folder for unpacking.</extracomment>
        <translation>無法建立更新所需的暫存資料夾。</translation>
    </message>
    <message>
        <source>upgrade_error_hash_compare_p</source>
        <extracomment>The package's checksum does not match.</extracomment>
        <translation>更新檔已損毀，請再試一次。</translation>
    </message>
    <message>
        <source>upgrade_error_pkg_not_exist_p</source>
        <extracomment>The downloaded package is missing.</extracomment>
        <translation>找不到更新檔。</translation>
    </message>
    <message>
        <source>upgrade_error_de_compress_p</source>
        <extracomment>The package could not be unpacked.</extracomment>
        <translation>更新檔解壓縮失敗。</translation>
    </message>
    <message>
        <source>upgrade_error_chmod_upgrade_app_p</source>
        <extracomment>The updater could not be made runnable.</extracomment>
        <translation>無法準備更新程式。</translation>
    </message>
    <message>
        <source>upgrade_error_run_app_process_p</source>
        <extracomment>The app could not be started after the update.</extracomment>
        <translation>應用程式重新啟動失敗，請手動開啟。</translation>
    </message>
    <message>
        <source>upgrade_error_dettach_process_p</source>
        <extracomment>The full package could not be opened. %1 = error code.</extracomment>
        <translation>無法開啟更新檔（錯誤碼：%1）。</translation>
    </message>
    <message>
        <source>upgrade_error_chmod_app_p</source>
        <extracomment>The updated app could not be made runnable. %1 = error code.</extracomment>
        <translation>無法完成更新後應用程式的設定（錯誤碼：%1）。</translation>
    </message>
    <message>
        <source>upgrade_error_upgrade_p</source>
        <extracomment>Any other failure. %1 = error code.</extracomment>
        <translation>更新失敗（錯誤碼：%1）。</translation>
    </message>
    <message>
        <source>title_app_upgrade_request_privileges</source>
        <extracomment>Prompt of the administrator password dialog.</extracomment>
        <translation>安裝更新需要系統管理員權限。</translation>
    </message>
    <message>
        <source>upgrade_error_app_not_writable_p</source>
        <extracomment>The installed app cannot be written by this user, so an update that changes it in place is refused before the app is closed. %1 = the app's folder.</extracomment>
        <translation>無法安裝更新：您沒有修改 %1 中檔案的權限。請用安裝本應用程式的方式更新，或聯絡管理員。</translation>
    </message>
</context>
</TS>
