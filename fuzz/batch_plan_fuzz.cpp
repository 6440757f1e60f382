// The batch plan: JSON of images (paths and globs), regions and
// measurements with their options, read as `snipview-cli batch` reads it.
#include "cli/cli.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartToolkit();
  // Something for the globs of a plan to match.
  WriteScratchFile("shot1.png", QByteArray());
  WriteScratchFile("shot2.png", QByteArray());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    CheckBatchPlan(InputBytes(data, size), ScratchFolder());
  } catch (const CliUsageError&) {
  }
  return 0;
}
