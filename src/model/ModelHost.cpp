/*
 * Keeps one process-wide host pointer that falls back to a static headless host.
 */
#include "model/ModelHost.h"

namespace {
ModelHost g_headless;
ModelHost *g_host = &g_headless;
}  // namespace

ModelHost *modelHost() { return g_host; }

ModelHost *modelHostInstall(ModelHost *host) {
  // The fallback is reported as null, which restores it when passed back in.
  ModelHost *previous = g_host == &g_headless ? nullptr : g_host;
  g_host = host != nullptr ? host : &g_headless;
  return previous;
}
