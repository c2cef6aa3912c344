#pragma once
// The save queue's scheduler on the process's default Windows thread pool: each scheduling submits one
// callback that drains the queue. Destroying the scheduler waits until no callback runs any more, so the
// queue (which holds the scheduler as its last member) never goes away under a drain.
#include "App/Shell/ProtectedFileWriteQueue.h"

namespace vn::app {

// A scheduler that always fails when the pool's work object cannot be created; the queue then runs its
// jobs only when flushed.
ProtectedFileWriteQueue::Scheduler MakeThreadPoolScheduler();

}  // namespace vn::app
