/*
 * Runs a request at once only when the program is idle, no drain is under way and nothing is
 * queued; otherwise it joins the queue's end.
 */
#include "app/DeferredRequests.h"

#include "host/host.h"

void DeferredRequests::RunOrDefer(std::function<void()> request) {
  if (!request) return;
  if (IsBusy() || draining_ || !queue_.empty()) {
    queue_.push_back(std::move(request));
    if (!IsBusy() && !draining_) Drain();
    return;
  }
  request();
}

void DeferredRequests::Drain() {
  if (draining_) return;
  draining_ = true;
  while (!IsBusy() && !queue_.empty()) {
    std::function<void()> next = std::move(queue_.front());
    queue_.pop_front();
    next();
  }
  draining_ = false;
}
