#include "VumoLog.h"

#include "VumoAppDCLookup.h"

namespace {

using LogFunction = int (*)(const char *);
using SetFolderFunction = void (*)(const char *, unsigned);

template <typename Function>
Function resolveLogExport(const char *name)
{
    return resolveAppDC<Function>(QString::fromLatin1(libName()), name);
}

} // namespace

const char *libName() { return "libVumoAppDCOSX"; }

void logger_set_folder(const char *folder, unsigned flags)
{
    static const auto function = resolveLogExport<SetFolderFunction>("vumo_appdc_logger_set_folder");
    if (function)
        function(folder, flags);
}

int logger_notice(const char *line)
{
    static const auto function = resolveLogExport<LogFunction>("vumo_appdc_logger_notice");
    return function ? function(line) : 0;
}

int logger_warn(const char *line)
{
    static const auto function = resolveLogExport<LogFunction>("vumo_appdc_logger_warn");
    return function ? function(line) : 0;
}

int logger_error(const char *line)
{
    static const auto function = resolveLogExport<LogFunction>("vumo_appdc_logger_error");
    return function ? function(line) : 0;
}
