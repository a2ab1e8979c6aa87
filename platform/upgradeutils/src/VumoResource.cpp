#include <vumo_upgrade/VumoResource.h>

#include "VumoEmbeddedResources.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QResource>

namespace Vumo {
namespace Upgrade {

namespace {

// Registration is process-wide. It is never undone: translators read the resource bytes in place,
// and the library stays loaded for as long as its users run.
struct Registration
{
    QMutex mutex;
    bool registered = false;
};

Registration &registration()
{
    static Registration instance;
    return instance;
}

} // namespace

class VumoResourcePrivate
{
public:
    bool initCalled = false;
    bool registered = false;
};

VumoResource::VumoResource()
    : d(new VumoResourcePrivate)
{
}

VumoResource::~VumoResource() = default;

bool VumoResource::init()
{
    Registration &state = registration();
    QMutexLocker lock(&state.mutex);
    if (!state.registered)
        state.registered = QResource::registerResource(EmbeddedResources::data);
    d->initCalled = true;
    d->registered = state.registered;
    return d->registered;
}

QString VumoResource::toString() const
{
    if (!d->initCalled)
        return QStringLiteral("default resources not registered: init() was not called");
    if (!d->registered)
        return QStringLiteral("default resources not registered: Qt rejected the %1 bytes of embedded "
                              "resource data")
            .arg(EmbeddedResources::size);
    const QStringList locales = QDir(QStringLiteral(":/locale")).entryList(QDir::Files, QDir::Name);
    const int themeImages = QDir(QStringLiteral(":/theme")).entryList(QDir::Files).size();
    return QStringLiteral("default resources registered: %1 bytes, translations: %2, theme images: %3")
        .arg(QString::number(EmbeddedResources::size), locales.join(QLatin1Char(',')),
             QString::number(themeImages));
}

} // namespace Upgrade
} // namespace Vumo
