#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standin/StandinServer.h"
#include "standin/StandinService.h"

namespace idq {

// What the stand-in's command line asks for.
struct StandinOptions {
  std::string codeFile;
  int port = 0;
  std::chrono::milliseconds delay{0};
  ServerLimits limits;
  AnswerMode mode = AnswerMode::Normal;
  bool logLookups = false;
  bool logConnections = false;
  // Both set for HTTPS, both empty for HTTP.
  std::string certificateFile;
  std::string keyFile;
};

enum class OptionsOutcome { Run, Help, Refused };

struct ParsedOptions {
  OptionsOutcome outcome = OptionsOutcome::Refused;
  StandinOptions options;
  // For Refused: one line without the program's name, naming the option at fault.
  std::string fault;
};

// The whole number `text` spells in ASCII digits alone (no sign, no space), when it lies from
// `lowest` to `highest`; nothing otherwise, overflow included.
[[nodiscard]] std::optional<long long> wholeNumberIn(std::string_view text, long long lowest,
                                                     long long highest);

// The arguments after the program's name, taken apart; Refused with the first fault found.
[[nodiscard]] ParsedOptions parseStandinOptions(const std::vector<std::string_view>& arguments);

// The usage text, ending in a newline.
[[nodiscard]] std::string_view standinUsage();

}  // namespace idq
