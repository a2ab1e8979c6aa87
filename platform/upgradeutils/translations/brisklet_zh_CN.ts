<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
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
        <translation>确定</translation>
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
        <translation>正在检查更新…</translation>
    </message>
    <message>
        <source>upgrade_downloading_step_p</source>
        <extracomment>Step label.</extracomment>
        <translation>正在下载更新…</translation>
    </message>
    <message>
        <source>upgrade_installing_step_p</source>
        <extracomment>Step label.</extracomment>
        <translation>正在安装更新…</translation>
    </message>
    <message>
        <source>upgrade_install_finished_p</source>
        <extracomment>Shown when the update is done.</extracomment>
        <translation>更新已安装完成。</translation>
    </message>
    <message>
        <source>upgrade_init_error_p</source>
        <extracomment>The updater could not start its services.</extracomment>
        <translation>更新程序启动失败，请稍后重试。</translation>
    </message>
    <message>
        <source>upgrade_tips_app_is_running_p</source>
        <extracomment>The app could not be closed for the update.</extracomment>
        <translation>应用未能关闭，请退出应用后重试。</translation>
    </message>
    <message>
        <source>upgrade_error_request_ugprade_p</source>
        <extracomment>The update check could not be sent.</extracomment>
        <translation>无法检查更新，请检查网络后重试。</translation>
    </message>
    <message>
        <source>upgrade_error_check_upgrade_p</source>
        <extracomment>%1 = error code.</extracomment>
        <translation>检查更新失败（错误码：%1）。</translation>
    </message>
    <message>
        <source>upgrade_error_parse_response_json_p</source>
        <extracomment>The update service's answer could not be understood.</extracomment>
        <translation>无法读取更新信息。</translation>
    </message>
    <message>
        <source>upgrade_version_is_newest_p</source>
        <extracomment>Nothing to update.</extracomment>
        <translation>当前已是最新版本。</translation>
    </message>
    <message>
        <source>upgrade_error_download_pkg_error_p</source>
        <extracomment>%1 = error code.</extracomment>
        <translation>下载更新失败（错误码：%1）。</translation>
    </message>
    <message>
        <source>upgrade_error_download_pkg_timeout_p</source>
        <extracomment>The download stalled.</extracomment>
        <translation>下载超时，请检查网络后重试。</translation>
    </message>
    <message>
        <source>upgrade_error_disk_size_p</source>
        <extracomment>Not enough free disk space.</extracomment>
        <translation>磁盘空间不足，无法更新。</translation>
    </message>
    <message>
        <source>upgrade_title_ensure_cancel</source>
        <extracomment>Title or text of the cancel confirmation while checking.</extracomment>
        <translation>确定要取消更新吗？</translation>
    </message>
    <message>
        <source>upgrade_title_ensure_cancel_download</source>
        <extracomment>Title or text of the cancel confirmation while downloading.</extracomment>
        <translation>确定要停止下载更新吗？</translation>
    </message>
    <message>
        <source>upgrade_title_ensure_cancel_install</source>
        <extracomment>Title or text of the cancel confirmation while installing.</extracomment>
        <translation>确定要停止安装更新吗？</translation>
    </message>
    <message>
        <source>upgrade_tip_ensure_cancel</source>
        <extracomment>Required update, while checking. %1 = application name.</extracomment>
        <translation>%1 需要完成此更新后才能继续使用，确定要取消吗？</translation>
    </message>
    <message>
        <source>upgrade_tip_ensure_cancel_download</source>
        <extracomment>Required update, while downloading. %1 = application name.</extracomment>
        <translation>%1 需要完成此更新后才能继续使用，确定要停止下载吗？</translation>
    </message>
    <message>
        <source>upgrade_tip_ensure_cancel_install</source>
        <extracomment>Required update, while installing. %1 = application name.</extracomment>
        <translation>%1 需要完成此更新后才能继续使用，确定要停止安装吗？</translation>
    </message>
    <message>
        <source>upgrade_tip_install_process_run_forbid_cancel_p</source>
        <extracomment>Refusal to cancel or close during installation.</extracomment>
        <translation>正在安装更新，暂时无法取消。</translation>
    </message>
    <message>
        <source>upgrade_error_rollback_failed_p</source>
        <extracomment>The update failed and the old version could not be restored.</extracomment>
        <translation>更新失败，且无法恢复到之前的版本，请重新安装应用。</translation>
    </message>
    <message>
        <source>upgrade_error_backup_app_p</source>
        <extracomment>The app could not be backed up.</extracomment>
        <translation>更新前备份应用失败。</translation>
    </message>
    <message>
        <source>upgrade_error_make_temp_dir_p</source>
        <extracomment>No temporary folder for unpacking.</extracomment>
        <translation>无法创建更新所需的临时文件夹。</translation>
    </message>
    <message>
        <source>upgrade_error_hash_compare_p</source>
        <extracomment>The package's checksum does not match.</extracomment>
        <translation>更新包已损坏，请重试。</translation>
    </message>
    <message>
        <source>upgrade_error_pkg_not_exist_p</source>
        <extracomment>The downloaded package is missing.</extracomment>
        <translation>找不到更新包。</translation>
    </message>
    <message>
        <source>upgrade_error_de_compress_p</source>
        <extracomment>The package could not be unpacked.</extracomment>
        <translation>更新包解压失败。</translation>
    </message>
    <message>
        <source>upgrade_error_chmod_upgrade_app_p</source>
        <extracomment>The updater could not be made runnable.</extracomment>
        <translation>无法准备更新程序。</translation>
    </message>
    <message>
        <source>upgrade_error_run_app_process_p</source>
        <extracomment>The app could not be started after the update.</extracomment>
        <translation>应用重新启动失败，请手动打开。</translation>
    </message>
    <message>
        <source>upgrade_error_dettach_process_p</source>
        <extracomment>The full package could not be opened. %1 = error code.</extracomment>
        <translation>无法打开更新包（错误码：%1）。</translation>
    </message>
    <message>
        <source>upgrade_error_chmod_app_p</source>
        <extracomment>The updated app could not be made runnable. %1 = error code.</extracomment>
        <translation>无法完成更新后应用的设置（错误码：%1）。</translation>
    </message>
    <message>
        <source>upgrade_error_upgrade_p</source>
        <extracomment>Any other failure. %1 = error code.</extracomment>
        <translation>更新失败（错误码：%1）。</translation>
    </message>
    <message>
        <source>title_app_upgrade_request_privileges</source>
        <extracomment>Prompt of the administrator password dialog.</extracomment>
        <translation>安装更新需要管理员权限。</translation>
    </message>
    <message>
        <source>upgrade_error_app_not_writable_p</source>
        <extracomment>The installed app cannot be written by this user, so an update that changes it in place is refused before the app is closed. %1 = the app's folder.</extracomment>
        <translation>无法安装更新：您没有修改 %1 中文件的权限。请用安装本应用的方式更新，或联系管理员。</translation>
    </message>
</context>
</TS>
