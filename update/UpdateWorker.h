#pragma once

#include "common/PoolTask.h"

#include <functional>
#include <utility>

// The update's work off the main thread (hashing the download, running the
// installation) goes to a worker of the global thread pool; its result comes
// back to the main thread as a queued signal or call.
namespace UpdateWorker {

inline void runOnPool(std::function<void()> job) { PoolTask::run(std::move(job)); }

}  // namespace UpdateWorker
