#pragma once

#include <vumo_upgrade/VumoOnlineVersionInfo.h>
#include <vumo_upgrade/VumoUpgradeGlobal.h>

#include <QByteArray>
#include <QSharedDataPointer>
#include <QString>
#include <QVector>

namespace Vumo {
namespace Upgrade {

class VumoOnlineVersionReaderData;

// Reads the update service's answer:
//   { "code": 0, "message": "ok",
//     "data": { "local_version": 1000, "target_version": 1001, "download_url": "http://...",
//               "package_md5": "<32 hex digits>", "update_type": 1, "force": false,
//               "files": [ { "operation": 4, "md5": "...", "name": "libfoo.so", "size": 1234,
//                            "folder": "Contents\\Frameworks\\" } ] } }
//
// An answer is readable when it is a JSON object whose "code" is an integer. With a non-zero code
// it is the service's refusal: parse() is false and returnCode()/returnMessage() carry the code
// and "message". With code 0, "data" describes a version when it is an object with
//   - "local_version" and "target_version": integers from 0 to 4294967295,
//   - "download_url": a non-empty string,
//   - "package_md5": 32 hexadecimal digits,
//   - "update_type": an integer (1 incremental, 2 full),
//   - optional "force": a boolean (default false),
//   - optional "package_sha256": 64 hexadecimal digits, the package's SHA-256,
//   - optional "files": an array of objects, each with an integer "operation" and a non-empty
//     string "name", and optionally a string "md5", a string "folder" and an integer "size" >= 0.
// An optional top-level "signature" (a string: base64 of an Ed25519 signature) signs "data" in the form
// signedData() gives. docs/update-answer.schema.json holds these rules as a JSON Schema.
// Any other answer is rejected whole with returnCode() 0 (a half-read file list would apply half
// an update), and returnMessage() says what was wrong. Every parse() starts from empty values.
class VUMO_UPGRADE_EXPORT VumoOnlineVersionReader
{
public:
    VumoOnlineVersionReader();
    VumoOnlineVersionReader(const VumoOnlineVersionReader &other);
    VumoOnlineVersionReader &operator=(const VumoOnlineVersionReader &other);
    ~VumoOnlineVersionReader();

    bool parse(const QByteArray &utf8Json);

    int returnCode() const;
    QString returnMessage() const;
    unsigned int localVersion() const;
    unsigned int targetVersion() const;
    QString downloadUrl() const;
    QString packageHash() const;
    QString packageSha256() const;
    QString signature() const;
    // The bytes the signature covers: "data" as compact JSON with its keys sorted.
    QByteArray signedData() const;
    int updateType() const;
    bool isForceUpdate() const;
    QVector<VumoOnlineVersionInfo> fileList() const;

    // One line for the log. The download address is shown without user info and query, which
    // may carry credentials.
    QString toString() const;

private:
    QSharedDataPointer<VumoOnlineVersionReaderData> d;
};

} // namespace Upgrade
} // namespace Vumo
