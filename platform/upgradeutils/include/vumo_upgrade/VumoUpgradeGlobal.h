#pragma once

#include <QtCore/qglobal.h>

// The library is built with hidden visibility; only what carries this macro is part of its interface.
#if defined(VUMO_UPGRADE_LIBRARY)
#define VUMO_UPGRADE_EXPORT Q_DECL_EXPORT
#else
#define VUMO_UPGRADE_EXPORT Q_DECL_IMPORT
#endif
