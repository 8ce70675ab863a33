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
    std::string number = kept_.substr(0, end_ < kKeptBytes ? end_ : kKeptBytes);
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

std::vector<LookupInput> readInputLines(std::FILE* stream) {
  std::vector<LookupInput> inputs;
  LineNumber number;
  int line = 1;
  // A byte order mark, as editors on Windows save one, belongs to no number; anything else
  // read while looking for one is read again as the stream's own.
  int pending[3] = {std::getc(stream), EOF, EOF};
  int kept = 1;
  if (pending[0] == 0xEF) {
    pending[kept++] = std::getc(stream);
    if (pending[1] == 0xBB) pending[kept++] = std::getc(stream);
    if (kept == 3 && pending[2] == 0xBF) kept = 0;
  }
  int replayed = 0;
  const auto next = [&] { return replayed < kept ? pending[replayed++] : std::getc(stream); };
  for (int c = next();; c = next()) {
    if (c == EOF || c == '\n') {
      std::string taken = number.take();
      if (!taken.empty()) inputs.push_back({std::move(taken), line, 0});
      if (c == EOF) break;
      ++line;
    } else {
      number.add(static_cast<char>(c));
    }
  }
  return inputs;
}

LookupInput argumentInput(const std::string& argument, int position) {
  return {argument.substr(0, kKeptBytes), 0, position};
}

}  // namespace idq
