#pragma once

#include <string>

#include "tests/kit/ChildProcess.h"

namespace idq::kit {

// Xvfb with openbox on a display number Xvfb picks itself, for tests and benchmarks that drive
// real windows. The destructor stops both.
class XDesktop {
 public:
  static constexpr int kScreenWidth = 1280;
  static constexpr int kScreenHeight = 800;

  XDesktop() = default;
  ~XDesktop() { stop(); }
  XDesktop(const XDesktop&) = delete;
  XDesktop& operator=(const XDesktop&) = delete;

  // Starts both and sets DISPLAY for this process and its children; false, with why in
  // problem(), when either does not come up within 10 s.
  bool start();
  void stop();
  [[nodiscard]] const std::string& problem() const { return problem_; }

 private:
  ChildProcess xvfb_;
  ChildProcess openbox_;
  std::string problem_;
};

}  // namespace idq::kit
