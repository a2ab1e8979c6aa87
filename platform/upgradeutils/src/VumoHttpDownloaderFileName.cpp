#include <vumo_upgrade/VumoHttpDownloader.h>

#include <QUrl>

namespace Vumo {
namespace Upgrade {

QString VumoHttpDownloader::fileNameForUrl(const QUrl &url)
{
    // Decoding first means an encoded "/" splits the path like a real one, so no segment of the
    // name can point outside the folder.
    QString name = url.fileName(QUrl::FullyDecoded);
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\'))
            c = QLatin1Char('_');
    }
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("download");
    return name;
}

} // namespace Upgrade
} // namespace Vumo
