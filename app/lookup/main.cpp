// idcard-lookup: the card query from a terminal or a script, with the settings file of the
// desktop program.
//
//   idcard-lookup [--json] NUMBER...
//   idcard-lookup [--json] -        (numbers from standard input, one per line)
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app/lookup/LookupRun.h"
#include "app/query/ProcessSecrets.h"
#include "app/query/Settings.h"
#include "app/query/WebLookupFetch.h"
#include "text/Fatal.h"

namespace {

constexpr const char* kUsage =
    "usage: idcard-lookup [--json] NUMBER...\n"
    "       idcard-lookup [--json] -\n"
    "Looks up each card number on the lookup service named in the settings file of\n"
    "idcard-query, one paid query per number; - reads the numbers from standard input,\n"
    "one per line. See idcard-lookup(1).\n";

int usageError(const std::string& problem) {
  std::fprintf(stderr, "idcard-lookup: %s\n%s", problem.c_str(), kUsage);
  return idq::kBadSettings;
}

// Blanks around a line of standard input are not part of the number, and a CR LF line ends
// like an LF one.
std::string trimmedLine(const std::string& line) {
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

void sayStopped(const std::string& what) {
  std::fprintf(stderr,
               "idcard-lookup: stopped at the first empty answer (the balance is probably used "
               "up): %s\n",
               what.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  idq::installOutOfMemoryHandler();
  // Before the settings bring the code into memory.
  if (!idq::protectProcessSecrets()) {
    std::fprintf(stderr, "idcard-lookup: core dumps cannot be switched off\n");
  }

  idq::OutputForm form = idq::OutputForm::Text;
  bool fromInput = false;
  std::vector<std::string> numbers;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (options && argument == "--") {
      options = false;
    } else if (options && argument == "--json") {
      form = idq::OutputForm::Json;
    } else if (options && (argument == "--help" || argument == "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (options && argument == "-") {
      fromInput = true;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      return usageError("unknown option " + argument);
    } else {
      numbers.push_back(argument);
    }
  }
  if (fromInput && !numbers.empty())
    return usageError("numbers come from the arguments or from standard input, not both");
  if (!fromInput && numbers.empty()) return usageError("no card number given");

  const idq::Settings settings = idq::Settings::read(idq::Settings::defaultPath());
  if (!settings.isValid()) {
    std::fprintf(stderr, "idcard-lookup: %s\n", settings.problem().c_str());
    return idq::kBadSettings;
  }
  if (!settings.warning().empty())
    std::fprintf(stderr, "idcard-lookup: %s\n", settings.warning().c_str());

  idq::WebLookupFetch fetch;
  idq::LookupRun run(settings, fetch, form, stdout, stderr);
  if (fromInput) {
    for (std::string line; std::getline(std::cin, line);) {
      const std::string number = trimmedLine(line);
      if (number.empty()) continue;
      if (!run.lookUp(number)) {
        sayStopped("the rest of standard input was not read");
        break;
      }
    }
  } else {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (!run.lookUp(numbers[i])) {
        const std::size_t left = numbers.size() - i - 1;
        if (left > 0) sayStopped(std::to_string(left) + " more not looked up");
        break;
      }
    }
  }
  return run.status();
}
