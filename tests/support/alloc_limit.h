#pragma once
// Out-of-memory tests: runs a body in a fresh process whose sanitizer allocator hands out null
// for blocks over 1 MiB. The body's result is the exit code (0 passes); the leak checker fails
// the run on leaks. Only sanitizer builds can do this: elsewhere SPINDARA_ALLOC_LIMIT is unset.

#if defined(__SANITIZE_ADDRESS__)
#define SPINDARA_ALLOC_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SPINDARA_ALLOC_LIMIT 1
#endif
#endif

#ifdef SPINDARA_ALLOC_LIMIT
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

inline void expectUnderAllocationLimit(int (*body)()) {
  const char *previous = std::getenv("ASAN_OPTIONS");
  const std::string saved = previous ? previous : "";
  const std::string options =
      saved + (saved.empty() ? "" : ":") + "allocator_may_return_null=1:max_allocation_size_mb=1";
  setenv("ASAN_OPTIONS", options.c_str(), 1);
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(body()), testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
  if (previous)
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
}
#endif
