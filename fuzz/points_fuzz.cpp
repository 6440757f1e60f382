// Point lists as snipview-cli takes them ("X,Y X,Y ..." or a point text
// "[(x,y),...]") and the point measurements on what they give. The first
// byte chooses the measurement, the rest is the list.
#include <QStringList>

#include "cli/cli.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartToolkit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kKinds[] = {"length", "circle", "cross", "smia", "regression", "polyline"};
  const QString kind = kKinds[data[0] % 6];
  const QString list = QString::fromUtf8(InputBytes(data + 1, size - 1));
  try {
    RunCommandLine({"points", kind, list, "--frame", "640,480"});
  } catch (const CliUsageError&) {
  }
  return 0;
}
