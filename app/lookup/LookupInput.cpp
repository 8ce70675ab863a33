#include "app/lookup/LookupInput.h"

#include <utility>

#include "app/query/CardNumber.h"

namespace idq {
namespace {

constexpr std::size_t kKeptBytes = kMaxNumberBytes + 1;

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r'; }

// Collects one line's number from its bytes as they come.
class LineNumber {
 public:
  void add(char c) {
    if (isBlank(static_cast<unsigned char>(c))) {
      if (length_ == 0) return;
    } else {
      end_ = length_ + 1;
    }
    if (kept_.size() < kKeptBytes) kept_.push_back(c);
    ++length_;
  }
  // The number, its trailing blanks dropped; cut at kKeptBytes.
  [[nodiscard]] std::string take() {
    kept_.resize(end_ < kKeptBytes ? end_ : kKeptBytes);
    std::string number = std::move(kept_);
    kept_.clear();
    length_ = 0;
    end_ = 0;
    return number;
  }

 private:
  std::string kept_;
  // Bytes since the first that is not blank, and where the last that is not blank ends.
  std::size_t length_ = 0;
  std::size_t end_ = 0;
};

}  // namespace

int InputLines::nextByte() {
  if (!started_) {
    started_ = true;
    // A byte order mark, as editors on Windows save one, belongs to no number; anything else
    // read while looking for one is read again as the stream's own.
    pending_[pendingCount_++] = getc_unlocked(stream_);
    if (pending_[0] == 0xEF) pending_[pendingCount_++] = getc_unlocked(stream_);
    if (pendingCount_ == 2 && pending_[1] == 0xBB)
      pending_[pendingCount_++] = getc_unlocked(stream_);
    if (pendingCount_ == 3 && pending_[2] == 0xBF) pendingCount_ = 0;
  }
  if (pendingAt_ < pendingCount_) return pending_[pendingAt_++];
  // The stream is this reader's alone: no lock per byte.
  return getc_unlocked(stream_);
}

bool InputLines::next(LookupInput& input) {
  LineNumber number;
  while (!ended_) {
    ++line_;
    int c = nextByte();
    for (; c != EOF && c != '\n'; c = nextByte()) number.add(static_cast<char>(c));
    ended_ = c == EOF;
    std::string taken = number.take();
    if (taken.empty()) continue;
    input = {std::move(taken), line_, 0};
    return true;
  }
  return false;
}

std::vector<LookupInput> readInputLines(std::FILE* stream) {
  std::vector<LookupInput> inputs;
  InputLines lines(stream);
  for (LookupInput input; lines.next(input);) inputs.push_back(std::move(input));
  return inputs;
}

LookupInput argumentInput(const std::string& argument, int position) {
  return {argument.substr(0, kKeptBytes), 0, position};
}

}  // namespace idq
