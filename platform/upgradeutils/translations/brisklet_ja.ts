<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>brisklet</name>
    <message>
        <source>cancel</source>
        <extracomment>Button label.</extracomment>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>confirm</source>
        <extracomment>Button label that accepts a message or finishes the update.</extracomment>
        <translation>OK</translation>
    </message>
    <message>
        <source>cancelling</source>
        <extracomment>Shown while an installation is being cancelled.</extracomment>
        <translation>キャンセルしています…</translation>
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
        <translation>アップデートを確認中…</translation>
    </message>
    <message>
        <source>upgrade_downloading_step_p</source>
        <extracomment>Step label.</extracomment>
        <translation>ダウンロード中…</translation>
    </message>
    <message>
        <source>upgrade_installing_step_p</source>
        <extracomment>Step label.</extracomment>
        <translation>インストール中…</translation>
    </message>
    <message>
        <source>upgrade_install_finished_p</source>
        <extracomment>Shown when the update is done.</extracomment>
        <translation>アップデートが完了しました。</translation>
    </message>
    <message>
        <source>upgrade_init_error_p</source>
        <extracomment>The updater could not start its services.</extracomment>
        <translation>アップデートプログラムを起動できませんでした。しばらくしてからもう一度お試しください。</translation>
    </message>
    <message>
        <source>upgrade_tips_app_is_running_p</source>
        <extracomment>The app could not be closed for the update.</extracomment>
        <translation>アプリを終了できませんでした。アプリを終了してからもう一度お試しください。</translation>
    </message>
    <message>
        <source>upgrade_error_request_ugprade_p</source>
        <extracomment>The update check could not be sent.</extracomment>
        <translation>アップデートを確認できませんでした。ネットワークを確認してもう一度お試しください。</translation>
    </message>
    <message>
        <source>upgrade_error_check_upgrade_p</source>
        <extracomment>%1 = error code.</extracomment>
        <translation>アップデートの確認に失敗しました（エラー %1）。</translation>
    </message>
    <message>
        <source>upgrade_error_parse_response_json_p</source>
        <extracomment>The update service's answer could not be understood.</extracomment>
        <translation>アップデート情報を読み取れませんでした。</translation>
    </message>
    <message>
        <source>upgrade_version_is_newest_p</source>
        <extracomment>Nothing to update.</extracomment>
        <translation>すでに最新バージョンです。</translation>
    </message>
    <message>
        <source>upgrade_error_download_pkg_error_p</source>
        <extracomment>%1 = error code.</extracomment>
        <translation>ダウンロードに失敗しました（エラー %1）。</translation>
    </message>
    <message>
        <source>upgrade_error_download_pkg_timeout_p</source>
        <extracomment>The download stalled.</extracomment>
        <translation>ダウンロードがタイムアウトしました。ネットワークを確認してもう一度お試しください。</translation>
    </message>
    <message>
        <source>upgrade_error_disk_size_p</source>
        <extracomment>Not enough free disk space.</extracomment>
        <translation>ディスクの空き容量が不足しているため、アップデートできません。</translation>
    </message>
    <message>
        <source>upgrade_title_ensure_cancel</source>
        <extracomment>Title or text of the cancel confirmation while checking.</extracomment>
        <translation>アップデートを中止しますか？</translation>
    </message>
    <message>
        <source>upgrade_title_ensure_cancel_download</source>
        <extracomment>Title or text of the cancel confirmation while downloading.</extracomment>
        <translation>アップデートのダウンロードを中止しますか？</translation>
    </message>
    <message>
        <source>upgrade_title_ensure_cancel_install</source>
        <extracomment>Title or text of the cancel confirmation while installing.</extracomment>
        <translation>アップデートのインストールを中止しますか？</translation>
    </message>
    <message>
        <source>upgrade_tip_ensure_cancel</source>
        <extracomment>Required update, while checking. %1 = application name.</extracomment>
        <translation>%1 を引き続き使用するには、このアップデートが必要です。中止しますか？</translation>
    </message>
    <message>
        <source>upgrade_tip_ensure_cancel_download</source>
        <extracomment>Required update, while downloading. %1 = application name.</extracomment>
        <translation>%1 を引き続き使用するには、このアップデートが必要です。ダウンロードを中止しますか？</translation>
    </message>
    <message>
        <source>upgrade_tip_ensure_cancel_install</source>
        <extracomment>Required update, while installing. %1 = application name.</extracomment>
        <translation>%1 を引き続き使用するには、このアップデートが必要です。インストールを中止しますか？</translation>
    </message>
    <message>
        <source>upgrade_tip_install_process_run_forbid_cancel_p</source>
        <extracomment>Refusal to cancel or close during installation.</extracomment>
        <translation>アップデートをインストール中のため、今は中止できません。</translation>
    </message>
    <message>
        <source>upgrade_error_rollback_failed_p</source>
        <extracomment>The update failed and the old version could not be restored.</extracomment>
        <translation>アップデートに失敗し、以前のバージョンに戻せませんでした。アプリを再インストールしてください。</translation>
    </message>
    <message>
        <source>upgrade_error_backup_app_p</source>
        <extracomment>The app could not be backed up.</extracomment>
        <translation>アップデート前にアプリをバックアップできませんでした。</translation>
    </message>
    <message>
        <source>upgrade_error_make_temp_dir_p</source>
        <extracomment>No temporary folder for unpacking.</extracomment>
        <translation>アップデート用の一時フォルダを作成できませんでした。</translation>
    </message>
    <message>
        <source>upgrade_error_hash_compare_p</source>
        <extracomment>The package's checksum does not match.</extracomment>
        <translation>ダウンロードしたアップデートが破損しています。もう一度お試しください。</translation>
    </message>
    <message>
        <source>upgrade_error_pkg_not_exist_p</source>
        <extracomment>The downloaded package is missing.</extracomment>
        <translation>アップデートパッケージが見つかりません。</translation>
    </message>
    <message>
        <source>upgrade_error_de_compress_p</source>
        <extracomment>The package could not be unpacked.</extracomment>
        <translation>アップデートパッケージを展開できませんでした。</translation>
    </message>
    <message>
        <source>upgrade_error_chmod_upgrade_app_p</source>
        <extracomment>The updater could not be made runnable.</extracomment>
        <translation>アップデートプログラムを準備できませんでした。</translation>
    </message>
    <message>
        <source>upgrade_error_run_app_process_p</source>
        <extracomment>The app could not be started after the update.</extracomment>
        <translation>アプリを再起動できませんでした。手動で起動してください。</translation>
    </message>
    <message>
        <source>upgrade_error_dettach_process_p</source>
        <extracomment>The full package could not be opened. %1 = error code.</extracomment>
        <translation>アップデートパッケージを開けませんでした（エラー %1）。</translation>
    </message>
    <message>
        <source>upgrade_error_chmod_app_p</source>
        <extracomment>The updated app could not be made runnable. %1 = error code.</extracomment>
        <translation>アップデート後のアプリを準備できませんでした（エラー %1）。</translation>
    </message>
    <message>
        <source>upgrade_error_upgrade_p</source>
        <extracomment>Any other failure. %1 = error code.</extracomment>
        <translation>アップデートに失敗しました（エラー %1）。</translation>
    </message>
    <message>
        <source>title_app_upgrade_request_privileges</source>
        <extracomment>Prompt of the administrator password dialog.</extracomment>
        <translation>アップデートをインストールするには管理者権限が必要です。</translation>
    </message>
    <message>
        <source>upgrade_error_app_not_writable_p</source>
        <extracomment>The installed app cannot be written by this user, so an update that changes it in place is refused before the app is closed. %1 = the app's folder.</extracomment>
        <translation>%1 のファイルを変更する権限がないため、アップデートをインストールできません。アプリをインストールした方法で更新するか、管理者にお問い合わせください。</translation>
    </message>
</context>
</TS>
