/*
 * libVumoAppDCOSX: the client's data-center library.
 *
 * Log lines, a start-up handshake, a preference refresh and the update check.
 * Every function may be called from any thread and survives bad input: it logs
 * and returns false/0 instead of crashing. Callbacks run on the library's own
 * event thread, each with the user pointer it was registered with; none runs
 * after vumo_appdc_uninit() has returned.
 */
#ifndef VUMO_APPDC_H
#define VUMO_APPDC_H

#include <stdbool.h>

#define VUMO_APPDC_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* code: 0 = the start-up succeeded. */
typedef void (*vumo_appdc_init_cb)(int code, void *user);

/* error: 0 = the settings were refreshed, otherwise the errno of reading appdc.ini. */
typedef void (*vumo_appdc_preference_cb)(unsigned int seq, int error, void *user);

/*
 * Answer of an update check.
 *   code 0            HTTP 200; json is the response body (valid during the call only)
 *   100 .. 599        any other HTTP status; json is NULL
 *   1000 + CURLcode   the transfer failed, e.g. 1007 connection refused, 1028 time-out,
 *                     1001 protocol not allowed (only http and https are), 1018 body cut
 *                     short, 1023 body larger than 8 MiB, 1060 TLS peer not verified;
 *                     json is NULL
 */
typedef void (*vumo_appdc_update_check_cb)(unsigned int seq, int code, const char *json, void *user);

/*
 * Log lines go to <folder>/vumo_appdc.log (the folder is created when missing), to
 * stderr before the first successful call. A folder that cannot be used keeps the
 * current destination. reserved: pass 0.
 * Line format: "YYYY-MM-DD HH:MM:SS.mmm <notice|warn|error> <line>\n" (local time).
 */
VUMO_APPDC_API void vumo_appdc_logger_set_folder(const char *folder_utf8, unsigned int reserved);

/* Return 0 when the line was written, -1 otherwise (NULL line, write error). */
VUMO_APPDC_API int vumo_appdc_logger_notice(const char *line);
VUMO_APPDC_API int vumo_appdc_logger_warn(const char *line);
VUMO_APPDC_API int vumo_appdc_logger_error(const char *line);

/* (NULL, NULL) unregisters. A registration is kept across uninit/init. Changing a
 * registration waits for a running call of that callback to finish. */
VUMO_APPDC_API void vumo_appdc_reg_init_callback(vumo_appdc_init_cb cb, void *user);
VUMO_APPDC_API void vumo_appdc_preference_reg_update_callback(vumo_appdc_preference_cb cb, void *user);

/*
 * Starts the library: creates data_folder, reads data_folder/appdc.ini ([appdc] section
 * or no section; keys update_url, local_version, timeout_ms, connect_timeout_ms,
 * stall_timeout_ms, ca_file), each overridable by the environment variable
 * VUMO_APPDC_<KEY in capitals>, read at this call. flags are logged, not interpreted.
 * true: the init callback follows with the result. false: bad arguments, a folder that
 * cannot be created, already started, or called from a library callback.
 */
VUMO_APPDC_API bool vumo_appdc_init(const char *app_name_utf8, int flags, const char *data_folder_utf8);

/* Re-reads appdc.ini. Returns the request's sequence number (never 0) whose result comes
 * through the preference callback; 0 before init. */
VUMO_APPDC_API unsigned int vumo_appdc_preference_update(void);

/* Update-check callback registration, (NULL, NULL) unregisters. */
VUMO_APPDC_API void c213cd7635c563b2(vumo_appdc_update_check_cb cb, void *user);

/*
 * Update check: GET <update_url>?app=<app name>&version=<local_version>. kind must be 1.
 * Returns the check's sequence number (> 0), whose answer comes through the update-check
 * callback, or 0 when no check was started (before init, no update_url, bad URL, bad kind).
 */
VUMO_APPDC_API int c213cd7635c563b1(int kind);

/* Stops the library: abandons checks in flight, drops undelivered callbacks and joins
 * every thread it started. Init may be called again afterwards. */
VUMO_APPDC_API void vumo_appdc_uninit(void);

#ifdef __cplusplus
}
#endif

#endif /* VUMO_APPDC_H */
