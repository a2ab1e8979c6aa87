#include "installer/VumoProcessKiller.h"

#include "installer/VumoPoolTask.h"
#include "installer/VumoUpgradeInstaller.h"

#include <QFutureWatcher>

namespace VumoProcessKiller {

void killThen(QObject *context, const QStringList &names, std::function<void()> done)
{
    // The task touches nothing but its own copy of the names, so context may go while it runs.
    auto *watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done();
    });
    watcher->setFuture(runOnGlobalPool([names] {
        for (const QString &name : names)
            VumoUpgradeInstaller::killProcess(name);
    }));
}

} // namespace VumoProcessKiller
