#pragma once

#include <QString>

// Downloads url into folder with VumoHttpDownloader in this process; 0 when it completed.
int fetchWithDownloader(const QString &url, const QString &folder);
