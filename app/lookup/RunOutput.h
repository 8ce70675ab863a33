#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace idq {

// A number as a block or a JSON line shows it: cut where it is too long to be one.
[[nodiscard]] std::string shownNumber(const std::string& number);

// Standard output and standard error for a run: a progress line on a terminal's standard
// error, cleared before anything else is written and drawn again after.
class RunOutput {
 public:
  RunOutput(std::FILE* out, std::FILE* err, std::size_t total);

  // False, with why, once a write has failed: nothing more is written there.
  bool write(const std::string& text);
  // Whether a write has reached standard output yet.
  [[nodiscard]] bool written() const { return written_; }
  [[nodiscard]] const std::string& failure() const { return failure_; }

  // One line on standard error, escaped as errorLine escapes it.
  void say(const std::string& line);
  void sayRaw(const std::string& text);

  // Rows done of all, answers so far, the rate and the time left, on a terminal only.
  void showProgress(std::size_t done, std::size_t answered = 0);
  void clearProgress();

 private:
  std::FILE* out_;
  std::FILE* err_;
  std::size_t total_;
  bool progress_;
  std::chrono::steady_clock::time_point start_;
  std::size_t shownWidth_ = 0;
  std::size_t shownDone_ = 0;
  std::string failure_;
  bool written_ = false;
};

}  // namespace idq
