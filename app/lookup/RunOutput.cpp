#include "app/lookup/RunOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/lookup/LookupOutput.h"
#include "app/query/CardNumber.h"

namespace idq {

std::string shownNumber(const std::string& number) {
  return number.size() > kMaxNumberBytes ? number.substr(0, kMaxNumberBytes) + "..." : number;
}

RunOutput::RunOutput(std::FILE* out, std::FILE* err, std::size_t total)
    : out_(out),
      err_(err),
      total_(total),
      progress_(isatty(fileno(err)) == 1),
      start_(std::chrono::steady_clock::now()) {}

bool RunOutput::write(const std::string& text) {
  if (!failure_.empty()) return false;
  clearProgress();
  errno = 0;
  const bool written =
      std::fwrite(text.data(), 1, text.size(), out_) == text.size() && std::fflush(out_) == 0;
  if (!written) failure_ = std::strerror(errno != 0 ? errno : EIO);
  written_ = written_ || written;
  return written;
}

void RunOutput::say(const std::string& line) { sayRaw(errorLine(line)); }

void RunOutput::sayRaw(const std::string& text) {
  clearProgress();
  std::fwrite(text.data(), 1, text.size(), err_);
  std::fflush(err_);
}

void RunOutput::showProgress(std::size_t done, std::size_t answered) {
  if (!progress_ || (shownWidth_ > 0 && done == shownDone_)) return;
  clearProgress();
  shownDone_ = done;
  std::string line = "\r" + std::to_string(done) + "/" + std::to_string(total_);
  if (answered > 0) line += " +" + std::to_string(answered);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  if (done > 0 && seconds > 1) {
    const double rate = static_cast<double>(done) / seconds;
    line += " " + std::to_string(static_cast<long long>(rate + 0.5)) + "/s";
    const auto left = static_cast<long long>(static_cast<double>(total_ - done) / rate + 0.5);
    line += " -" + std::to_string(left / 60) + ":" + (left % 60 < 10 ? "0" : "") +
            std::to_string(left % 60);
  }
  std::fwrite(line.data(), 1, line.size(), err_);
  std::fflush(err_);
  shownWidth_ = line.size() - 1;
}

void RunOutput::clearProgress() {
  if (shownWidth_ == 0) return;
  const std::string blank = "\r" + std::string(shownWidth_, ' ') + "\r";
  std::fwrite(blank.data(), 1, blank.size(), err_);
  std::fflush(err_);
  shownWidth_ = 0;
}

}  // namespace idq
