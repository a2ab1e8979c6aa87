#pragma once

// The wording keys the updater shows. The table is shared with the client, which has many more keys;
// only these are built here.
#define VUMO_UPGRADE_WORDING_KEYS(X)                                                              \
    X(cancel)                                                                                     \
    X(confirm)                                                                                    \
    X(cancelling)                                                                                 \
    X(file_size_kb)                                                                               \
    X(file_size_mb)                                                                               \
    X(file_size_gb)                                                                               \
    X(file_size_tb)                                                                               \
    X(file_size_pb)                                                                               \
    X(file_size_eb)                                                                               \
    X(file_size_zb)                                                                               \
    X(file_size_yb)                                                                               \
    X(upgrade_checking_step_p)                                                                    \
    X(upgrade_downloading_step_p)                                                                 \
    X(upgrade_installing_step_p)                                                                  \
    X(upgrade_install_finished_p)                                                                 \
    X(upgrade_init_error_p)                                                                       \
    X(upgrade_tips_app_is_running_p)                                                              \
    X(upgrade_error_request_ugprade_p)                                                            \
    X(upgrade_error_check_upgrade_p)                                                              \
    X(upgrade_error_parse_response_json_p)                                                        \
    X(upgrade_version_is_newest_p)                                                                \
    X(upgrade_error_download_pkg_error_p)                                                         \
    X(upgrade_error_download_pkg_timeout_p)                                                       \
    X(upgrade_error_disk_size_p)                                                                  \
    X(upgrade_title_ensure_cancel)                                                                \
    X(upgrade_title_ensure_cancel_download)                                                       \
    X(upgrade_title_ensure_cancel_install)                                                        \
    X(upgrade_tip_ensure_cancel)                                                                  \
    X(upgrade_tip_ensure_cancel_download)                                                         \
    X(upgrade_tip_ensure_cancel_install)                                                          \
    X(upgrade_tip_install_process_run_forbid_cancel_p)                                            \
    X(upgrade_error_rollback_failed_p)                                                            \
    X(upgrade_error_backup_app_p)                                                                 \
    X(upgrade_error_make_temp_dir_p)                                                              \
    X(upgrade_error_hash_compare_p)                                                               \
    X(upgrade_error_pkg_not_exist_p)                                                              \
    X(upgrade_error_de_compress_p)                                                                \
    X(upgrade_error_chmod_upgrade_app_p)                                                          \
    X(upgrade_error_run_app_process_p)                                                            \
    X(upgrade_error_dettach_process_p)                                                            \
    X(upgrade_error_chmod_app_p)                                                                  \
    X(upgrade_error_upgrade_p)                                                                    \
    X(upgrade_error_app_not_writable_p)                                                           \
    X(title_app_upgrade_request_privileges)
