/*
 * Runs all GoogleTest tests under a QApplication that needs no display.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include "base/memory_tuning.h"

int main(int argc, char** argv) {
  KeepLargeBuffersForReuse();
  // Set before QApplication reads it.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
