#pragma once

// The per-pixel loops work on one row at a time through raw bytes (blue,
// green, red) so that the compiler turns them into vector code; each is built
// for AVX2 and for plain x86-64, and the processor picks at load time.
// clang (14) gives the picker of such clones another symbol name than GCC,
// which calls from other files do not find: with clang (the fuzz build) the
// loops are built once, for plain x86-64.
// The same holds for the loops built with and without the popcount
// instruction (SNIPVIEW_POPCOUNT_KERNEL).
#if defined(__clang__)
#define SNIPVIEW_ROW_KERNEL
#define SNIPVIEW_POPCOUNT_KERNEL
#else
#define SNIPVIEW_ROW_KERNEL __attribute__((target_clones("avx2", "default")))
#define SNIPVIEW_POPCOUNT_KERNEL __attribute__((target_clones("popcnt", "default")))
#endif
