#pragma once

#include <cstdio>
#include <cstring>

// The updater keeps no log of its own: every line goes to the data-center library, which is bound by
// name at run time. These forwarders are safe from any thread and do nothing when an export is missing.
const char *libName();
void logger_set_folder(const char *folder, unsigned flags);
int logger_notice(const char *line);
int logger_warn(const char *line);
int logger_error(const char *line);

namespace VumoLogModule {
constexpr const char *Entry = "Entry";
constexpr const char *Upgrade = "Upgrade";
constexpr const char *Installer = "Upgrade Installer";
constexpr const char *IncrementInstaller = "Upgrade Increment Installer";
}

inline const char *vumoBoolText(bool value) { return value ? "true" : "false"; }

// One line: "[module][signature] " + message, in a zeroed stack buffer, cut at 8195 characters.
#define VUMO_LOG_LINE_CAPACITY 8196
#define VUMO_LOG_AS(module, signature, format, ...)                                             \
    do {                                                                                        \
        char vumoLogLine_[VUMO_LOG_LINE_CAPACITY + 1];                                          \
        std::memset(vumoLogLine_, 0, sizeof(vumoLogLine_));                                     \
        std::snprintf(vumoLogLine_, VUMO_LOG_LINE_CAPACITY, "[%s][%s] " format, (module),       \
                      (signature), ##__VA_ARGS__);                                              \
        logger_notice(vumoLogLine_);                                                            \
    } while (0)

// Logs under the signature of the calling function.
#define VUMO_LOG(module, format, ...) VUMO_LOG_AS(module, __PRETTY_FUNCTION__, format, ##__VA_ARGS__)

// UTF-8 bytes of a QString for a %s field; valid until the end of the full expression.
#define VUMO_UTF8(qstring) ((qstring).toUtf8().constData())
