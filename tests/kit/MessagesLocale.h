#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace idq::kit {

// LC_ALL set for the life of the value, so that the messages come in its language; as it was
// before afterwards.
class MessagesLocale {
 public:
  explicit MessagesLocale(const char* value) {
    if (const char* before = std::getenv("LC_ALL")) before_ = before;
    setenv("LC_ALL", value, 1);
  }
  ~MessagesLocale() {
    if (before_) {
      setenv("LC_ALL", before_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }
  MessagesLocale(const MessagesLocale&) = delete;
  MessagesLocale& operator=(const MessagesLocale&) = delete;

 private:
  std::optional<std::string> before_;
};

}  // namespace idq::kit
