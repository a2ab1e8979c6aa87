#pragma once

#include <QThreadPool>
#include <QtConcurrent>

#include "vumo_crash/alternate_stack.h"

// The installers' slow work runs on Qt's global pool, whose threads the project does not start: each
// task first gives its worker an alternate signal stack, so a stack overflow there still leaves a dump.
template <typename Task>
auto runOnGlobalPool(Task task)
{
    return QtConcurrent::run(QThreadPool::globalInstance(), vumo::crash::onAlternateStack(std::move(task)));
}
