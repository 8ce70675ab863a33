/*
 * Maps number-format codes to small indices and back through one table guarded by a mutex.
 * Constructing a NumberFormat finds or adds its code, and code() follows the index to the stored
 * string; index 0 means General.
 */
#include "app/table/NumberFormat.h"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace idq {
namespace {

constexpr std::size_t kMaxCodes = 1 << 20;

// Codes are only ever added, and a deque keeps each where it is, so a reference handed out
// stays good.
class FormatCodes {
 public:
  static FormatCodes& get() {
    static FormatCodes codes;
    return codes;
  }

  std::uint32_t indexOf(std::string_view code) {
    if (code.empty()) return 0;
    const std::lock_guard lock(mutex_);
    const auto found = indices_.find(std::string(code));
    if (found != indices_.end()) return found->second;
    // Tested after the lookup, so a full table still finds the codes it knows.
    if (codes_.size() >= kMaxCodes) return 0;
    const auto index = static_cast<std::uint32_t>(codes_.size());
    codes_.emplace_back(code);
    indices_.emplace(codes_.back(), index);
    return index;
  }

  const std::string& code(std::uint32_t index) {
    // Reading needs the lock too, since another thread's emplace_back changes the deque's own
    // bookkeeping.
    const std::lock_guard lock(mutex_);
    return codes_[index];
  }

 private:
  // Fills slot 0 with the empty code, so the first real code gets index 1.
  FormatCodes() { codes_.emplace_back(); }

  std::mutex mutex_;
  std::deque<std::string> codes_;
  std::unordered_map<std::string, std::uint32_t> indices_;
};

}  // namespace

NumberFormat::NumberFormat(std::string_view code) : index_(FormatCodes::get().indexOf(code)) {}

const std::string& NumberFormat::code() const {
  static const std::string kGeneral;
  return index_ == 0 ? kGeneral : FormatCodes::get().code(index_);
}

}  // namespace idq
