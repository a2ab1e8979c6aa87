#pragma once

#include <QLibrary>
#include <QString>

// An export of the data-center library looked up by name (the library is loaded on first use and
// stays loaded); null when the export is missing.
template <typename Function>
Function resolveAppDC(const QString &library, const char *name)
{
    return reinterpret_cast<Function>(QLibrary::resolve(library, name));
}
