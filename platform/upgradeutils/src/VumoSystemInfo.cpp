#include <vumo_upgrade/VumoSystemInfo.h>

#include <QFile>
#include <QLocale>

#include <filesystem>
#include <system_error>

namespace Vumo {
namespace Upgrade {

namespace {

constexpr int kTraditionalChinese = 32;

bool isTraditionalChinese(const QLocale &locale)
{
    // An explicit script decides; only without one does the region tell.
    switch (locale.script()) {
    case QLocale::TraditionalChineseScript:
        return true;
    case QLocale::SimplifiedChineseScript:
        return false;
    default:
        break;
    }
    const QLocale::Country country = locale.country();
    return country == QLocale::Taiwan || country == QLocale::HongKong || country == QLocale::Macau;
}

} // namespace

int VumoSystemInfo::getSystemLanguage()
{
    const QLocale locale = QLocale::system();
    const QLocale::Language language = locale.language();
    if (language == QLocale::Chinese)
        return isTraditionalChinese(locale) ? kTraditionalChinese : int(QLocale::Chinese);
    if (language == QLocale::Esperanto)
        return int(QLocale::AnyLanguage);
    return int(language);
}

qint64 VumoSystemInfo::direcotrySize(const QString &path)
{
    namespace fs = std::filesystem;
    const fs::path root(QFile::encodeName(path).toStdString());
    std::error_code error;
    const fs::file_status rootStatus = fs::status(root, error);
    if (fs::is_regular_file(rootStatus)) {
        const std::uintmax_t size = fs::file_size(root, error);
        return error ? 0 : qint64(size);
    }
    if (!fs::is_directory(rootStatus))
        return 0;

    // The iterator does not descend into linked folders, and symlink_status() keeps a link from
    // being measured as its target.
    qint64 total = 0;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code entryError;
        if (!fs::is_regular_file(it->symlink_status(entryError)))
            continue;
        const std::uintmax_t size = it->file_size(entryError);
        if (!entryError)
            total += qint64(size);
    }
    return total;
}

} // namespace Upgrade
} // namespace Vumo
