#pragma once

#include <QObject>
#include <QThread>

// Debug builds: state that only the thread an object lives on may touch is touched there, so a direct
// call from a library or pool thread stops at its first step instead of racing.
#define VUMO_ASSERT_OWN_THREAD(object)                                                                  \
    Q_ASSERT_X(QThread::currentThread() == (object)->thread(), Q_FUNC_INFO,                            \
               "called off the thread the object lives on")
