#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

// The window tests run on Qt's offscreen platform: no display needed.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
