#pragma once

#include "common/ThreadHandoff.h"

#include <QRunnable>
#include <QThreadPool>

#include <functional>
#include <utility>

// The update's work off the main thread (hashing the download, running the
// installation) goes to a worker of the global thread pool; its result comes
// back to the main thread as a queued signal or call.
namespace UpdateWorker {

// Runs the job on a worker of the global thread pool. The job is complete
// before it is handed over and the worker takes it over before touching it:
// the pool's own locking is invisible to ThreadSanitizer.
inline void runOnPool(std::function<void()> job) {
  QRunnable *task = QRunnable::create([job = std::move(job)]() {
    ThreadHandoff::acquire();
    job();
  });
  ThreadHandoff::release();
  QThreadPool::globalInstance()->start(task);
}

}  // namespace UpdateWorker
