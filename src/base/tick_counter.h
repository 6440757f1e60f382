#pragma once

// The millisecond tick counter: milliseconds since an arbitrary fixed point,
// with sub-millisecond resolution. Elapsed times are Round(TickMs() - start).
double TickMs();

// Whole milliseconds elapsed since a time stamp taken with TickMs().
int ElapsedMs(double startMs);
