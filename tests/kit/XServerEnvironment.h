#pragma once

#include <gtest/gtest.h>

#include "tests/kit/XDesktop.h"
#include "tests/kit/XWatch.h"

namespace idq::kit {

// The one connection that asks the X server what it knows and gives the tests' input, as a
// user would (XTest). Opened before any program starts, so it sees every window's drawing.
inline XWatch& xserver() {
  static XWatch watch;
  return watch;
}

// One Xvfb with openbox for the whole run of a test program.
class XServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(desktop_.start()) << desktop_.problem();
    ASSERT_TRUE(xserver().open()) << "no Damage or XTest";
  }
  void TearDown() override { desktop_.stop(); }

 private:
  XDesktop desktop_;
};

}  // namespace idq::kit
