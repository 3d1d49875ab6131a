#pragma once
// Runs the window events of a test on a display.

#include <wx/app.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>

#include <functional>

namespace testsupport {

// Runs pending window events until the condition holds or the time (ms) has passed.
inline bool pumpUntil(const std::function<bool()> &done, long ms = 2000) {
  wxStopWatch watch;
  while (!done() && watch.Time() < ms) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
  return done();
}

}  // namespace testsupport
