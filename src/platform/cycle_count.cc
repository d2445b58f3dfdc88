/*
 * Returns a raw, unscaled tick count as a double, its unit set at compile time by the target
 * processor.
 */
#include <chrono>

#include "platform/platform.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace platform {

double CycleCount() {
#if defined(__x86_64__) || defined(__i386__)
  return static_cast<double>(__rdtsc());
#else
  return static_cast<double>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

}  // namespace platform
