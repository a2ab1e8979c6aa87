#include <vumo_upgrade/VumoOnlineVersionReader.h>

#include "VumoJsonFields.h"

#include <vumo_upgrade/VumoUrlForLog.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSharedData>

namespace Vumo {
namespace Upgrade {

class VumoOnlineVersionReaderData : public QSharedData
{
public:
    int returnCode = 0;
    QString returnMessage;
    unsigned int localVersion = 0;
    unsigned int targetVersion = 0;
    QString downloadUrl;
    QString packageHash;
    QString packageSha256;
    QString signature;
    QByteArray signedData;
    int updateType = 0;
    bool force = false;
    QVector<VumoOnlineVersionInfo> files;
};

namespace {

bool isMd5Hex(const QString &text)
{
    static const QRegularExpression md5(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return md5.match(text).hasMatch();
}

bool isSha256Hex(const QString &text)
{
    static const QRegularExpression sha256(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    return sha256.match(text).hasMatch();
}

bool readFileEntry(const QJsonValue &value, const QString &path, VumoOnlineVersionInfo *entry, QString *error)
{
    if (!value.isObject()) {
        *error = QStringLiteral("%1 is not an object").arg(path);
        return false;
    }
    VumoJsonFields fields(value.toObject(), path);
    const bool ok = fields.integer("operation", &entry->operation, VumoJsonFields::Required)
        && fields.nonEmptyString("name", &entry->name)
        && fields.string("md5", &entry->md5, VumoJsonFields::Optional)
        && fields.string("folder", &entry->folder, VumoJsonFields::Optional)
        && fields.integer("size", &entry->size, VumoJsonFields::Optional, 0);
    if (!ok)
        *error = fields.error();
    return ok;
}

bool readFileList(const QJsonObject &data, QVector<VumoOnlineVersionInfo> *files, QString *error)
{
    const QJsonValue list = data.value(QLatin1String("files"));
    if (list.isUndefined() || list.isNull())
        return true;
    if (!list.isArray()) {
        *error = QStringLiteral("data.files is not an array");
        return false;
    }
    const QJsonArray entries = list.toArray();
    files->reserve(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        VumoOnlineVersionInfo entry;
        if (!readFileEntry(entries.at(i), QStringLiteral("data.files[%1]").arg(i), &entry, error))
            return false;
        files->append(entry);
    }
    return true;
}

bool readVersion(const QJsonObject &data, VumoOnlineVersionReaderData *version, QString *error)
{
    VumoJsonFields fields(data, QStringLiteral("data"));
    const bool ok = fields.unsigned32("local_version", &version->localVersion)
        && fields.unsigned32("target_version", &version->targetVersion)
        && fields.nonEmptyString("download_url", &version->downloadUrl)
        && fields.string("package_md5", &version->packageHash, VumoJsonFields::Required)
        && fields.integer("update_type", &version->updateType, VumoJsonFields::Required)
        && fields.boolean("force", &version->force, VumoJsonFields::Optional)
        && fields.string("package_sha256", &version->packageSha256, VumoJsonFields::Optional);
    if (!ok) {
        *error = fields.error();
        return false;
    }
    if (!isMd5Hex(version->packageHash)) {
        *error = QStringLiteral("data.package_md5 is not 32 hexadecimal digits");
        return false;
    }
    if (!version->packageSha256.isEmpty() && !isSha256Hex(version->packageSha256)) {
        *error = QStringLiteral("data.package_sha256 is not 64 hexadecimal digits");
        return false;
    }
    return readFileList(data, &version->files, error);
}

} // namespace

VumoOnlineVersionReader::VumoOnlineVersionReader()
    : d(new VumoOnlineVersionReaderData)
{
}

VumoOnlineVersionReader::VumoOnlineVersionReader(const VumoOnlineVersionReader &other) = default;
VumoOnlineVersionReader &VumoOnlineVersionReader::operator=(const VumoOnlineVersionReader &other) = default;
VumoOnlineVersionReader::~VumoOnlineVersionReader() = default;

bool VumoOnlineVersionReader::parse(const QByteArray &utf8Json)
{
    // Nothing of an earlier answer may survive, whatever this one turns out to be.
    d = new VumoOnlineVersionReaderData;

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(utf8Json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        d->returnMessage = QStringLiteral("answer is not JSON: %1 at offset %2")
                               .arg(parseError.errorString())
                               .arg(parseError.offset);
        return false;
    }
    if (!document.isObject()) {
        d->returnMessage = QStringLiteral("answer is not a JSON object");
        return false;
    }
    const QJsonObject answer = document.object();

    int code = 0;
    VumoJsonFields top(answer, QString());
    if (!top.integer("code", &code, VumoJsonFields::Required)) {
        d->returnMessage = top.error();
        return false;
    }
    const QString message = answer.value(QLatin1String("message")).toString();
    if (code != 0) {
        d->returnCode = code;
        d->returnMessage = message;
        return false;
    }

    const QJsonValue data = answer.value(QLatin1String("data"));
    if (!data.isObject()) {
        d->returnMessage = QStringLiteral("data is missing or not an object");
        return false;
    }
    QString error;
    VumoJsonFields signature(answer, QString());
    if (!signature.string("signature", &d->signature, VumoJsonFields::Optional)) {
        d->returnMessage = signature.error();
        return false;
    }
    // Keys come out sorted and without spaces, so signer and reader agree on these bytes whatever
    // layout the answer was sent in.
    d->signedData = QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact);
    if (!readVersion(data.toObject(), d.data(), &error)) {
        d = new VumoOnlineVersionReaderData;
        d->returnMessage = error;
        return false;
    }
    d->returnMessage = message;
    return true;
}

int VumoOnlineVersionReader::returnCode() const
{
    return d->returnCode;
}

QString VumoOnlineVersionReader::returnMessage() const
{
    return d->returnMessage;
}

unsigned int VumoOnlineVersionReader::localVersion() const
{
    return d->localVersion;
}

unsigned int VumoOnlineVersionReader::targetVersion() const
{
    return d->targetVersion;
}

QString VumoOnlineVersionReader::downloadUrl() const
{
    return d->downloadUrl;
}

QString VumoOnlineVersionReader::packageHash() const
{
    return d->packageHash;
}

QString VumoOnlineVersionReader::packageSha256() const
{
    return d->packageSha256;
}

QString VumoOnlineVersionReader::signature() const
{
    return d->signature;
}

QByteArray VumoOnlineVersionReader::signedData() const
{
    return d->signedData;
}

int VumoOnlineVersionReader::updateType() const
{
    return d->updateType;
}

bool VumoOnlineVersionReader::isForceUpdate() const
{
    return d->force;
}

QVector<VumoOnlineVersionInfo> VumoOnlineVersionReader::fileList() const
{
    return d->files;
}

QString VumoOnlineVersionReader::toString() const
{
    const QString url = urlForLog(d->downloadUrl);
    // Multi-argument arg() substitutes in one pass, so a "%1" inside the service's texts stays as is.
    return QStringLiteral("code:%1, message:%2, local version:%3, target version:%4, url:%5, md5:%6, "
                          "update type:%7, force:%8, files:%9")
        .arg(QString::number(d->returnCode), d->returnMessage.simplified(), QString::number(d->localVersion),
             QString::number(d->targetVersion), url, d->packageHash, QString::number(d->updateType),
             d->force ? QStringLiteral("true") : QStringLiteral("false"), QString::number(d->files.size()));
}

} // namespace Upgrade
} // namespace Vumo
