<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko" sourcelanguage="en">
<context>
    <name>brisklet</name>
    <message>
        <source>cancel</source>
        <extracomment>Button label.</extracomment>
        <translation>취소</translation>
    </message>
    <message>
        <source>confirm</source>
        <extracomment>Button label that accepts a message or finishes the update.</extracomment>
        <translation>확인</translation>
    </message>
    <message>
        <source>cancelling</source>
        <extracomment>Shown while an installation is being cancelled.</extracomment>
        <translation>취소하는 중…</translation>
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
        <translation>업데이트 확인 중…</translation>
    </message>
    <message>
        <source>upgrade_downloading_step_p</source>
        <extracomment>Step label.</extracomment>
        <translation>다운로드 중…</translation>
    </message>
    <message>
        <source>upgrade_installing_step_p</source>
        <extracomment>Step label.</extracomment>
        <translation>설치 중…</translation>
    </message>
    <message>
        <source>upgrade_install_finished_p</source>
        <extracomment>Shown when the update is done.</extracomment>
        <translation>업데이트 설치가 완료되었습니다.</translation>
    </message>
    <message>
        <source>upgrade_init_error_p</source>
        <extracomment>The updater could not start its services.</extracomment>
        <translation>업데이트 프로그램을 시작하지 못했습니다. 잠시 후 다시 시도해 주세요.</translation>
    </message>
    <message>
        <source>upgrade_tips_app_is_running_p</source>
        <extracomment>The app could not be closed for the update.</extracomment>
        <translation>앱을 종료하지 못했습니다. 앱을 종료한 후 다시 시도해 주세요.</translation>
    </message>
    <message>
        <source>upgrade_error_request_ugprade_p</source>
        <extracomment>The update check could not be sent.</extracomment>
        <translation>업데이트를 확인할 수 없습니다. 네트워크를 확인한 후 다시 시도해 주세요.</translation>
    </message>
    <message>
        <source>upgrade_error_check_upgrade_p</source>
        <extracomment>%1 = error code.</extracomment>
        <translation>업데이트 확인에 실패했습니다(오류 %1).</translation>
    </message>
    <message>
        <source>upgrade_error_parse_response_json_p</source>
        <extracomment>The update service's answer could not be understood.</extracomment>
        <translation>업데이트 정보를 읽을 수 없습니다.</translation>
    </message>
    <message>
        <source>upgrade_version_is_newest_p</source>
        <extracomment>Nothing to update.</extracomment>
        <translation>이미 최신 버전입니다.</translation>
    </message>
    <message>
        <source>upgrade_error_download_pkg_error_p</source>
        <extracomment>%1 = error code.</extracomment>
        <translation>다운로드에 실패했습니다(오류 %1).</translation>
    </message>
    <message>
        <source>upgrade_error_download_pkg_timeout_p</source>
        <extracomment>The download stalled.</extracomment>
        <translation>다운로드 시간이 초과되었습니다. 네트워크를 확인한 후 다시 시도해 주세요.</translation>
    </message>
    <message>
        <source>upgrade_error_disk_size_p</source>
        <extracomment>Not enough free disk space.</extracomment>
        <translation>디스크 공간이 부족하여 업데이트할 수 없습니다.</translation>
    </message>
    <message>
        <source>upgrade_title_ensure_cancel</source>
        <extracomment>Title or text of the cancel confirmation while checking.</extracomment>
        <translation>업데이트를 취소하시겠습니까?</translation>
    </message>
    <message>
        <source>upgrade_title_ensure_cancel_download</source>
        <extracomment>Title or text of the cancel confirmation while downloading.</extracomment>
        <translation>업데이트 다운로드를 취소하시겠습니까?</translation>
    </message>
    <message>
        <source>upgrade_title_ensure_cancel_install</source>
        <extracomment>Title or text of the cancel confirmation while installing.</extracomment>
        <translation>업데이트 설치를 취소하시겠습니까?</translation>
    </message>
    <message>
        <source>upgrade_tip_ensure_cancel</source>
        <extracomment>Required update, while checking. %1 = application name.</extracomment>
        <translation>%1을(를) 계속 사용하려면 이 업데이트가 필요합니다. 취소하시겠습니까?</translation>
    </message>
    <message>
        <source>upgrade_tip_ensure_cancel_download</source>
        <extracomment>Required update, while downloading. %1 = application name.</extracomment>
        <translation>%1을(를) 계속 사용하려면 이 업데이트가 필요합니다. 다운로드를 취소하시겠습니까?</translation>
    </message>
    <message>
        <source>upgrade_tip_ensure_cancel_install</source>
        <extracomment>Required update, while installing. %1 = application name.</extracomment>
        <translation>%1을(를) 계속 사용하려면 이 업데이트가 필요합니다. 설치를 취소하시겠습니까?</translation>
    </message>
    <message>
        <source>upgrade_tip_install_process_run_forbid_cancel_p</source>
        <extracomment>Refusal to cancel or close during installation.</extracomment>
        <translation>업데이트를 설치하는 중이라 지금은 취소할 수 없습니다.</translation>
    </message>
    <message>
        <source>upgrade_error_rollback_failed_p</source>
        <extracomment>The update failed and the old version could not be restored.</extracomment>
        <translation>업데이트에 실패했으며 이전 버전으로 복원하지 못했습니다. 앱을 다시 설치해 주세요.</translation>
    </message>
    <message>
        <source>upgrade_error_backup_app_p</source>
        <extracomment>The app could not be backed up.</extracomment>
        <translation>업데이트 전에 앱을 백업하지 못했습니다.</translation>
    </message>
    <message>
        <source>upgrade_error_make_temp_dir_p</source>
        <extracomment>No temporary folder for unpacking.</extracomment>
        <translation>업데이트용 임시 폴더를 만들지 못했습니다.</translation>
    </message>
    <message>
        <source>upgrade_error_hash_compare_p</source>
        <extracomment>The package's checksum does not match.</extracomment>
        <translation>다운로드한 업데이트 파일이 손상되었습니다. 다시 시도해 주세요.</translation>
    </message>
    <message>
        <source>upgrade_error_pkg_not_exist_p</source>
        <extracomment>The downloaded package is missing.</extracomment>
        <translation>업데이트 패키지를 찾을 수 없습니다.</translation>
    </message>
    <message>
        <source>upgrade_error_de_compress_p</source>
        <extracomment>The package could not be unpacked.</extracomment>
        <translation>업데이트 패키지의 압축을 풀지 못했습니다.</translation>
    </message>
    <message>
        <source>upgrade_error_chmod_upgrade_app_p</source>
        <extracomment>The updater could not be made runnable.</extracomment>
        <translation>업데이트 프로그램을 준비하지 못했습니다.</translation>
    </message>
    <message>
        <source>upgrade_error_run_app_process_p</source>
        <extracomment>The app could not be started after the update.</extracomment>
        <translation>앱을 다시 시작하지 못했습니다. 직접 실행해 주세요.</translation>
    </message>
    <message>
        <source>upgrade_error_dettach_process_p</source>
        <extracomment>The full package could not be opened. %1 = error code.</extracomment>
        <translation>업데이트 패키지를 열지 못했습니다(오류 %1).</translation>
    </message>
    <message>
        <source>upgrade_error_chmod_app_p</source>
        <extracomment>The updated app could not be made runnable. %1 = error code.</extracomment>
        <translation>업데이트된 앱을 준비하지 못했습니다(오류 %1).</translation>
    </message>
    <message>
        <source>upgrade_error_upgrade_p</source>
        <extracomment>Any other failure. %1 = error code.</extracomment>
        <translation>업데이트에 실패했습니다(오류 %1).</translation>
    </message>
    <message>
        <source>title_app_upgrade_request_privileges</source>
        <extracomment>Prompt of the administrator password dialog.</extracomment>
        <translation>업데이트를 설치하려면 관리자 권한이 필요합니다.</translation>
    </message>
    <message>
        <source>upgrade_error_app_not_writable_p</source>
        <extracomment>The installed app cannot be written by this user, so an update that changes it in place is refused before the app is closed. %1 = the app's folder.</extracomment>
        <translation>%1의 파일을 변경할 권한이 없어 업데이트를 설치할 수 없습니다. 앱을 설치한 방법으로 업데이트하거나 관리자에게 문의하세요.</translation>
    </message>
</context>
</TS>
