/*
 * Raises the mmap and trim thresholds to 256 MB for reuse.
 */
#include "base/memory_tuning.h"

#include <malloc.h>

void KeepLargeBuffersForReuse() {
  constexpr int kLargestReusedBlock = 256 << 20;
  mallopt(M_MMAP_THRESHOLD, kLargestReusedBlock);
  mallopt(M_TRIM_THRESHOLD, kLargestReusedBlock);
}
