/*
 * Reads the monotonic steady clock in fractional milliseconds and rounds differences to whole
 * milliseconds.
 */
#include "base/tick_counter.h"

#include <chrono>

#include "base/numbers.h"

double TickMs() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

int ElapsedMs(double startMs) { return static_cast<int>(Round(TickMs() - startMs)); }
