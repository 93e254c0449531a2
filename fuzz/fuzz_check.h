#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant ends the run as a crash, with its input kept by libFuzzer.
inline void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}
