#pragma once

#include "common/ThreadHandoff.h"

#include <QRunnable>
#include <QThreadPool>

#include <functional>
#include <utility>

// Work off the main thread on a worker of the global thread pool (hashing a
// download, running an installation, solving a coordination plan); its result
// goes back to the main thread as a queued signal.
namespace PoolTask {

// Runs the job on a worker of the global thread pool. The job is complete
// before it is handed over and the worker takes it over before touching it:
// the pool's own locking is invisible to ThreadSanitizer. (The runnable is
// made by Qt itself, so its construction is not ours to annotate.)
inline void run(std::function<void()> job) {
  QRunnable *task = QRunnable::create([job = std::move(job)]() {
    ThreadHandoff::acquire();
    job();
  });
  ThreadHandoff::release();
  QThreadPool::globalInstance()->start(task);
}

}  // namespace PoolTask
