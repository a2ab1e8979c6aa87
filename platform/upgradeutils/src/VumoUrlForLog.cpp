#include <vumo_upgrade/VumoUrlForLog.h>

#include <QRegularExpression>
#include <QUrl>

namespace Vumo {
namespace Upgrade {

QString urlForLog(const QString &address)
{
    return QUrl(address, QUrl::TolerantMode)
        .toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString textForLog(const QString &text)
{
    static const QRegularExpression address(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*:(?:\\?/){2}[^\s"'<>]+)"));
    QString shown;
    int done = 0;
    QRegularExpressionMatchIterator matches = address.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        QString url = match.captured();
        url.replace(QLatin1String("\\/"), QLatin1String("/"));
        shown += text.midRef(done, match.capturedStart() - done) + urlForLog(url);
        done = match.capturedEnd();
    }
    return shown + text.midRef(done);
}

} // namespace Upgrade
} // namespace Vumo
