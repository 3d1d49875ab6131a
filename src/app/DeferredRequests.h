#pragma once
// Requests that must not run inside a computation (the sheets' generate and save requests, the
// automation jobs, a close): while busy they wait, and run in order once the busy state ends.

#include <deque>
#include <functional>

class DeferredRequests {
public:
  // Runs the request now when not busy; while busy keeps it for Drain.
  void RunOrDefer(std::function<void()> request);
  // Runs the kept requests in arrival order while not busy; a request that leaves the program
  // busy stops the drain, the rest waits for the next one.
  void Drain();
  std::size_t Pending() const { return queue_.size(); }

private:
  std::deque<std::function<void()>> queue_;
  bool draining_ = false;
};
