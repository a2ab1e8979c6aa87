#include "VumoLog.h"

#include <QLibrary>

namespace {

using LogFunction = int (*)(const char *);
using SetFolderFunction = void (*)(const char *, unsigned);

template <typename Function>
Function resolveAppDC(const char *name)
{
    return reinterpret_cast<Function>(QLibrary::resolve(QString::fromLatin1(libName()), name));
}

} // namespace

const char *libName() { return "libVumoAppDCOSX"; }

void logger_set_folder(const char *folder, unsigned flags)
{
    static const auto function = resolveAppDC<SetFolderFunction>("vumo_appdc_logger_set_folder");
    if (function)
        function(folder, flags);
}

int logger_notice(const char *line)
{
    static const auto function = resolveAppDC<LogFunction>("vumo_appdc_logger_notice");
    return function ? function(line) : 0;
}

int logger_warn(const char *line)
{
    static const auto function = resolveAppDC<LogFunction>("vumo_appdc_logger_warn");
    return function ? function(line) : 0;
}

int logger_error(const char *line)
{
    static const auto function = resolveAppDC<LogFunction>("vumo_appdc_logger_error");
    return function ? function(line) : 0;
}
