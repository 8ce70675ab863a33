// idcard-lookup: the card query from a terminal or a script, with the settings file of the
// desktop program.
//
//   idcard-lookup [--json] [--jobs N] [--any] NUMBER...
//   idcard-lookup [--json] [--jobs N] [--any] -     (numbers from standard input, one per line)
//   idcard-lookup --check [--json] NUMBER... | -
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/batch/BatchRun.h"
#include "app/fetch/WebLookupFetch.h"
#include "app/lookup/LookupInput.h"
#include "app/lookup/LookupOutput.h"
#include "app/lookup/LookupRun.h"
#include "app/lookup/LookupWords.h"
#include "app/query/ExitStatus.h"
#include "app/query/MessageLanguage.h"
#include "app/query/ProcessSecrets.h"
#include "app/settings/Settings.h"
#include "text/Fatal.h"
#include "web/WebRequest.h"

namespace {

void say(const std::string& message) {
  std::fputs(idq::errorLine(message).c_str(), stderr);
  std::fflush(stderr);
}

// The words of this run, for the fatal handler, which cannot be given them.
const idq::LookupWords* runWords = nullptr;

void onFatalError(const char* message) {
  if (runWords != nullptr) say(runWords->catalogue().fatalError(message));
}

int usageError(const idq::LookupWords& words, const std::string& problem) {
  say(problem);
  std::fputs(words.usage().c_str(), stderr);
  return idq::kExitBadSettings;
}

// A closed standard stream would be the number the next file or socket gets: results would
// go into a connection, or a connection's bytes be read as numbers. Closed ones are held by
// /dev/null; false when standard output was closed, for then no result could be written.
bool holdStandardStreams() {
  bool outputOpen = true;
  for (int stream = 0; stream <= 2; ++stream) {
    if (fcntl(stream, F_GETFD) != -1) continue;
    if (stream == 1) outputOpen = false;
    // Standard output stays unwritable.
    const int held = open("/dev/null", stream == 1 ? O_RDONLY : O_RDWR);
    if (held >= 0 && held != stream) {
      dup2(held, stream);
      close(held);
    }
  }
  return outputOpen;
}

// 1 to 16, or 0.
int jobsFrom(const std::string& text) {
  if (text.empty() || text.size() > 2 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  const int jobs = std::stoi(text);
  return jobs >= 1 && jobs <= idq::kMaxJobs ? jobs : 0;
}

}  // namespace

int main(int argc, char** argv) {
  idq::installOutOfMemoryHandler("idcard-lookup", idq::kExitFatal);
  const idq::LookupWords words(idq::messageLanguageFromEnvironment());
  runWords = &words;
  idq::setFatalHandler(onFatalError);
  const bool outputOpen = holdStandardStreams();
  // A reader that went away is a failed write, said as such, not a silent end.
  std::signal(SIGPIPE, SIG_IGN);
  // Before the settings bring the code into memory.
  if (!idq::protectProcessSecrets()) say(words.text(idq::MessageId::CoreDumpsStayOn));

  idq::LookupOptions options;
  bool fromInput = false;
  bool check = false;
  std::vector<idq::LookupInput> inputs;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (!optionsEnd && argument == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && argument == "--json") {
      options.form = idq::OutputForm::Json;
    } else if (!optionsEnd && argument == "--any") {
      options.rule = idq::FormRule::Any;
    } else if (!optionsEnd && argument == "--check") {
      check = true;
    } else if (!optionsEnd && (argument == "--jobs" || argument.rfind("--jobs=", 0) == 0)) {
      const bool joined = argument.size() > 6;
      if (!joined && i + 1 >= argc) return usageError(words, words.badJobs(""));
      const std::string value = joined ? argument.substr(7) : argv[++i];
      options.jobs = jobsFrom(value);
      if (options.jobs == 0) return usageError(words, words.badJobs(value));
    } else if (!optionsEnd && (argument == "--help" || argument == "-h")) {
      std::fputs(words.usage().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : idq::kExitLookupFailed;
    } else if (!optionsEnd && argument == "--version") {
      std::fputs(words.version().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : idq::kExitLookupFailed;
    } else if (!optionsEnd && argument == "-") {
      fromInput = true;
    } else if (!optionsEnd && argument.size() > 1 && argument[0] == '-') {
      return usageError(words, words.text(idq::MessageId::UnknownOption, {argument}));
    } else {
      inputs.push_back(idq::argumentInput(argument, i));
    }
  }
  if (fromInput && !inputs.empty())
    return usageError(words, words.text(idq::MessageId::BothSources));
  if (!fromInput && inputs.empty()) return usageError(words, words.text(idq::MessageId::NoNumber));
  if (!outputOpen) {
    say(words.text(idq::MessageId::OutputFailed, {std::strerror(EBADF)}));
    return idq::kExitLookupFailed;
  }
  if (fromInput) inputs = idq::readInputLines(stdin);

  if (check) return idq::runChecks(inputs, options.form, words, stdout, stderr);

  const std::string path = idq::Settings::defaultPath();
  const idq::Settings settings = idq::Settings::read(path);
  // Never a prompt: a script may be running it.
  if (!settings.isValid()) {
    say(words.settingsProblem(settings.problem()));
    return idq::kExitBadSettings;
  }
  if (settings.readableByOthers())
    say(words.text(idq::MessageId::SettingsReadableByOthers, {path}));

  // The CA store loads while the first connection is made, and every job keeps its connection.
  idq::PrepareWebTrustFor(settings.baseAddress());
  idq::SetKeptConnections(options.jobs);
  // Sets up the transfer library once, before the workers make their fetches.
  const idq::WebLookupFetch ready;
  return idq::runLookups(
      settings, inputs, options, [] { return std::make_unique<idq::WebLookupFetch>(); }, words,
      stdout, stderr);
}
