#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace idq {

// What the stand-in gives back instead of a proper answer, for tests and demos.
enum class AnswerMode {
  Normal,     // JSON derived from the number
  EmptyBody,  // status 200 and no body, as when the balance is used up
  NotJson,    // status 200 and a body that is not JSON
};

struct StandinAnswer {
  int status = 200;
  std::string contentType;
  std::string body;
};

// The answers of the local stand-in for the card lookup service, without the HTTP around them.
class StandinService {
 public:
  StandinService(std::string appCode, AnswerMode mode)
      : appCode_(std::move(appCode)), mode_(mode) {}

  // The answer to GET /IDcard?cardno=<cardNumber> with the given Authorization value. A value
  // other than "APPCODE <code>" gives 401 with a JSON error and no result.
  [[nodiscard]] StandinAnswer answer(std::string_view authorization,
                                     std::string_view cardNumber) const;

  // The UTF-8 JSON answer for a card number: birthday from digits 7 to 14, sex from the parity
  // of digit 17, the place from the six-digit address code. A number that is not 17 digits and
  // a check character gives status "202" and no result. The answer is valid UTF-8 whatever the
  // number's bytes: one that is not part of a UTF-8 character comes back as U+FFFD.
  [[nodiscard]] static std::string answerJson(std::string_view cardNumber);

 private:
  std::string appCode_;
  AnswerMode mode_;
};

}  // namespace idq
