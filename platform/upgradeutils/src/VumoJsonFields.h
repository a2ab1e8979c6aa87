#pragma once

#include <QJsonObject>
#include <QString>

#include <limits>

namespace Vumo {
namespace Upgrade {

// Typed reading of one JSON object's members. Required members must be present and of the right
// type; optional ones may be absent or null and then keep the caller's default. The first failure
// is kept as a readable text, naming the member by its path ("data.files[2].name").
class VumoJsonFields
{
public:
    enum Presence { Required, Optional };

    VumoJsonFields(const QJsonObject &object, const QString &path);

    bool unsigned32(const char *key, unsigned int *out);
    bool integer(const char *key, int *out, Presence presence,
                 int minimum = std::numeric_limits<int>::min());
    bool string(const char *key, QString *out, Presence presence);
    bool nonEmptyString(const char *key, QString *out);
    bool boolean(const char *key, bool *out, Presence presence);

    QString memberPath(const char *key) const;
    QString error() const;

private:
    bool fail(const char *key, const char *expected);

    QJsonObject m_object;
    QString m_path;
    QString m_error;
};

} // namespace Upgrade
} // namespace Vumo
