#include "standin/StandinOptions.h"

#include <limits>

namespace idq {
namespace {

// A number option with its range. The delay stops at an hour and the idle time at a day: a
// larger one is a typing slip, not a test.
struct NumberOption {
  std::string_view name;
  long long lowest;
  long long highest;
};

constexpr NumberOption kPort{"--port", 0, 65535};
constexpr NumberOption kDelay{"--delay-ms", 0, 3'600'000};
constexpr NumberOption kConnections{"--most-connections", 1, 65536};
constexpr NumberOption kIdle{"--idle-seconds", 1, 86'400};

std::string rangeFault(const NumberOption& option, std::string_view given) {
  return std::string(option.name) + " takes a whole number from " + std::to_string(option.lowest) +
         " to " + std::to_string(option.highest) + ", not \"" + std::string(given) + "\"";
}

}  // namespace

std::optional<long long> wholeNumberIn(std::string_view text, long long lowest, long long highest) {
  if (text.empty()) return std::nullopt;
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (value > (std::numeric_limits<long long>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (value < lowest || value > highest) return std::nullopt;
  return value;
}

ParsedOptions parseStandinOptions(const std::vector<std::string_view>& arguments) {
  ParsedOptions parsed;
  StandinOptions& options = parsed.options;
  const auto refuse = [&parsed](std::string fault) {
    parsed.outcome = OptionsOutcome::Refused;
    parsed.fault = std::move(fault);
    return parsed;
  };
  for (std::size_t at = 0; at < arguments.size(); ++at) {
    const std::string_view argument = arguments[at];
    if (argument == "--help") {
      parsed.outcome = OptionsOutcome::Help;
      return parsed;
    }
    if (argument == "--log-lookups") {
      options.logLookups = true;
      continue;
    }
    if (argument == "--log-connections") {
      options.logConnections = true;
      continue;
    }
    if (argument == "--empty-body" || argument == "--not-json") {
      options.mode = argument == "--empty-body" ? AnswerMode::EmptyBody : AnswerMode::NotJson;
      continue;
    }
    const bool takesFile =
        argument == "--code-file" || argument == "--tls-cert" || argument == "--tls-key";
    const NumberOption* number = nullptr;
    for (const NumberOption* option : {&kPort, &kDelay, &kConnections, &kIdle}) {
      if (argument == option->name) number = option;
    }
    if (!takesFile && number == nullptr) {
      return refuse("unknown option \"" + std::string(argument) + "\" (see --help)");
    }
    if (at + 1 == arguments.size()) return refuse(std::string(argument) + " needs a value");
    const std::string_view value = arguments[++at];
    if (takesFile) {
      if (value.empty()) return refuse(std::string(argument) + " needs a file name");
      std::string& file = argument == "--code-file"  ? options.codeFile
                          : argument == "--tls-cert" ? options.certificateFile
                                                     : options.keyFile;
      file = value;
      continue;
    }
    const std::optional<long long> whole = wholeNumberIn(value, number->lowest, number->highest);
    if (!whole) return refuse(rangeFault(*number, value));
    if (number == &kPort) options.port = static_cast<int>(*whole);
    if (number == &kDelay) options.delay = std::chrono::milliseconds(*whole);
    if (number == &kConnections) options.limits.connections = static_cast<unsigned>(*whole);
    if (number == &kIdle) options.limits.idleSeconds = static_cast<unsigned>(*whole);
  }
  if (options.codeFile.empty()) return refuse("--code-file FILE is required");
  if (options.certificateFile.empty() != options.keyFile.empty()) {
    return refuse("--tls-cert and --tls-key go together");
  }
  parsed.outcome = OptionsOutcome::Run;
  return parsed;
}

std::string_view standinUsage() {
  return "usage: idcard-standin --code-file FILE [--port N] [--empty-body | --not-json]\n"
         "                      [--delay-ms N] [--most-connections N] [--idle-seconds N]\n"
         "                      [--tls-cert FILE --tls-key FILE] [--log-lookups]\n"
         "                      [--log-connections]\n";
}

}  // namespace idq
