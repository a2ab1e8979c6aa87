#pragma once

#include <QObject>
#include <QStringList>

#include <functional>

// Closes processes by name without holding up the window: one killall per name, in the given order,
// on the global pool; then done runs on context's thread, unless context is gone by then. Thousands of
// names take seconds, and the window must keep painting and answering meanwhile.
namespace VumoProcessKiller {

void killThen(QObject *context, const QStringList &names, std::function<void()> done);

} // namespace VumoProcessKiller
