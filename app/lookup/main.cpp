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
#include "app/lookup/LookupWords.h"
#include "app/query/MessageLanguage.h"
#include "app/query/ProcessSecrets.h"
#include "app/query/Settings.h"
#include "app/query/WebLookupFetch.h"
#include "text/Fatal.h"

namespace {

void say(const std::string& message) {
  std::fprintf(stderr, "idcard-lookup: %s\n", message.c_str());
  std::fflush(stderr);
}

// The words of this run, for the fatal handler, which cannot be given them.
const idq::LookupWords* runWords = nullptr;

void onFatalError(const char* message) {
  if (runWords != nullptr) say(runWords->fatalError(message));
}

int usageError(const idq::LookupWords& words, const std::string& problem) {
  say(problem);
  std::fputs(words.usage().c_str(), stderr);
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

}  // namespace

int main(int argc, char** argv) {
  idq::installOutOfMemoryHandler();
  const idq::LookupWords words(idq::messageLanguageFromEnvironment());
  runWords = &words;
  idq::setFatalHandler(onFatalError);
  // Before the settings bring the code into memory.
  if (!idq::protectProcessSecrets()) say(words.coreDumpsStayOn());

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
      std::fputs(words.usage().c_str(), stdout);
      return 0;
    } else if (options && argument == "-") {
      fromInput = true;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      return usageError(words, words.unknownOption(argument));
    } else {
      numbers.push_back(argument);
    }
  }
  if (fromInput && !numbers.empty()) return usageError(words, words.bothSources());
  if (!fromInput && numbers.empty()) return usageError(words, words.noNumber());

  const std::string path = idq::Settings::defaultPath();
  const idq::Settings settings = idq::Settings::read(path);
  // Never a prompt: a script may be running it.
  if (!settings.isValid()) {
    say(words.settingsProblem(settings.problem()));
    return idq::kBadSettings;
  }
  if (settings.readableByOthers()) say(words.settingsReadableByOthers(path));

  idq::WebLookupFetch fetch;
  idq::LookupRun run(settings, fetch, words, form, stdout, stderr);
  if (fromInput) {
    for (std::string line; std::getline(std::cin, line);) {
      const std::string number = trimmedLine(line);
      if (number.empty()) continue;
      if (!run.lookUp(number)) {
        say(words.stoppedReadingInput());
        break;
      }
    }
  } else {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (!run.lookUp(numbers[i])) {
        const std::size_t left = numbers.size() - i - 1;
        if (left > 0) say(words.stoppedWithNumbersLeft(left));
        break;
      }
    }
  }
  return run.status();
}
