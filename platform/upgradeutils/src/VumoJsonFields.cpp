#include "VumoJsonFields.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace Vumo {
namespace Upgrade {

namespace {

// JSON has only doubles; an integer member must hold an integral value inside the target range,
// so 1.5, 1e300 and -1 for an unsigned member are refused rather than silently truncated.
bool integralInRange(const QJsonValue &value, double minimum, double maximum, double *out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < minimum || number > maximum)
        return false;
    *out = number;
    return true;
}

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

VumoJsonFields::VumoJsonFields(const QJsonObject &object, const QString &path)
    : m_object(object)
    , m_path(path)
{
}

bool VumoJsonFields::unsigned32(const char *key, unsigned int *out)
{
    double number = 0;
    if (!integralInRange(m_object.value(QLatin1String(key)), 0.0,
                         double(std::numeric_limits<unsigned int>::max()), &number))
        return fail(key, "an integer from 0 to 4294967295");
    *out = static_cast<unsigned int>(number);
    return true;
}

bool VumoJsonFields::integer(const char *key, int *out, Presence presence, int minimum)
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (presence == Optional && isAbsent(value))
        return true;
    double number = 0;
    if (!integralInRange(value, double(minimum), double(std::numeric_limits<int>::max()), &number))
        return fail(key, minimum == 0 ? "a non-negative 32-bit integer" : "a 32-bit integer");
    *out = static_cast<int>(number);
    return true;
}

bool VumoJsonFields::string(const char *key, QString *out, Presence presence)
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (presence == Optional && isAbsent(value))
        return true;
    if (!value.isString())
        return fail(key, "a string");
    *out = value.toString();
    return true;
}

bool VumoJsonFields::nonEmptyString(const char *key, QString *out)
{
    QString text;
    if (!string(key, &text, Required))
        return false;
    if (text.isEmpty())
        return fail(key, "a non-empty string");
    *out = text;
    return true;
}

bool VumoJsonFields::boolean(const char *key, bool *out, Presence presence)
{
    const QJsonValue value = m_object.value(QLatin1String(key));
    if (presence == Optional && isAbsent(value))
        return true;
    if (!value.isBool())
        return fail(key, "a boolean");
    *out = value.toBool();
    return true;
}

QString VumoJsonFields::memberPath(const char *key) const
{
    const QString name = QLatin1String(key);
    return m_path.isEmpty() ? name : m_path + QLatin1Char('.') + name;
}

QString VumoJsonFields::error() const
{
    return m_error;
}

bool VumoJsonFields::fail(const char *key, const char *expected)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1 is missing or not %2").arg(memberPath(key), QLatin1String(expected));
    return false;
}

} // namespace Upgrade
} // namespace Vumo
