// idcard-lookup: the card query from a terminal or a script, with the settings file of the
// desktop program.
//
//   idcard-lookup [--json] [--jobs N] [--any] NUMBER...
//   idcard-lookup [--json] [--jobs N] [--any] -     (numbers from standard input, one per line)
//   idcard-lookup --check [--json] NUMBER... | - | -i TABLE [-o TABLE]
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/batch/BatchRun.h"
#include "app/batch/CellNumber.h"
#include "app/batch/Journal.h"
#include "app/fetch/LazyLookupFetch.h"
#include "app/lookup/LookupCheck.h"
#include "app/lookup/LookupInput.h"
#include "app/lookup/LookupOutput.h"
#include "app/lookup/LookupRun.h"
#include "app/lookup/LookupTable.h"
#include "app/lookup/LookupWords.h"
#include "app/query/ExitStatus.h"
#include "app/query/MessageLanguage.h"
#include "app/query/ProcessSecrets.h"
#include "app/settings/Settings.h"
#include "text/Fatal.h"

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

// The option's own variable for an option that takes a value (-i, --input, -o, --output,
// --sheet, --column, alone or as --name=value), else null.
std::string* valueOption(const std::string& argument, std::string& table, std::string& sheet,
                         std::string& column, std::string& output) {
  const std::string name = argument.substr(0, argument.find('='));
  if (argument == "-i" || name == "--input") return &table;
  if (argument == "-o" || name == "--output") return &output;
  if (name == "--sheet") return &sheet;
  if (name == "--column") return &column;
  return nullptr;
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
  std::string tablePath;
  std::string sheet;
  std::string column;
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
    } else if (std::string* value =
                   !optionsEnd ? valueOption(argument, tablePath, sheet, column, options.outputPath)
                               : nullptr) {
      const std::size_t equals = argument.find('=');
      if (argument.rfind("--", 0) == 0 && equals != std::string::npos) {
        *value = argument.substr(equals + 1);
      } else if (i + 1 < argc) {
        *value = argv[++i];
      } else {
        return usageError(words, words.text(idq::MessageId::UnknownOption, {argument}));
      }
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
  const bool fromTable = !tablePath.empty();
  if ((fromInput || fromTable) && !inputs.empty()) {
    return usageError(words, words.text(idq::MessageId::BothSources));
  }
  if (fromInput && fromTable) return usageError(words, words.text(idq::MessageId::BothSources));
  if (!fromInput && !fromTable && inputs.empty()) {
    return usageError(words, words.text(idq::MessageId::NoNumber));
  }
  if (!options.outputPath.empty() && !fromTable) {
    return usageError(words, words.text(idq::MessageId::TableOutputNeedsTable));
  }
  if (!outputOpen) {
    say(words.text(idq::MessageId::OutputFailed, {std::strerror(EBADF)}));
    return idq::kExitLookupFailed;
  }
  if (check && fromInput) return idq::runCheckStream(stdin, options.form, words, stdout, stderr);
  if (fromInput) inputs = idq::readInputLines(stdin);
  idq::TableInput table;
  if (fromTable) {
    // A check written back takes a text table a record at a time.
    const idq::TextCells cells =
        check && !options.outputPath.empty() ? idq::TextCells::Kept : idq::TextCells::Split;
    if (!idq::readTableInput(tablePath, sheet, column, words, cells, table)) {
      return idq::kExitBadSettings;
    }
    if (check) {
      return idq::runTableCheck(std::move(table), options.outputPath, options.form, words, stdout,
                                stderr);
    }
    inputs = idq::tableInputs(table);
    options.table = &table.table;
    options.column = table.column;
  }

  if (check) return idq::runChecks(inputs, options.form, words, stdout, stderr);

  if (!idq::Settings::configHomeKnown()) {
    say(words.text(idq::MessageId::NoConfigHome));
    return idq::kExitBadSettings;
  }
  const std::string path = idq::Settings::defaultPath();
  const idq::Settings settings = idq::Settings::read(path);
  // Never a prompt: a script may be running it.
  if (!settings.isValid()) {
    say(words.settingsProblem(settings.problem()));
    return idq::kExitBadSettings;
  }
  if (settings.readableByOthers())
    say(words.text(idq::MessageId::SettingsReadableByOthers, {path}));

  // The lookups go through the module, loaded only now: a check, or a run that stops at its
  // settings, loads no transfer library. The CA store loads while the first connection is
  // made, and every job keeps its connection.
  idq::LazyLookupFetch ready(idq::lookupModuleCandidates());
  std::string moduleFault;
  if (!ready.prepareRun(settings.baseAddress(), options.jobs, moduleFault)) {
    say(words.text(idq::MessageId::LookupModuleUnloadable, {moduleFault}));
    return idq::kExitLookupFailed;
  }

  // A table's paid answers are kept as they come, so that a run stopped in any way pays for
  // none of them again.
  idq::Journal journal;
  if (fromTable) {
    (void)idq::removeOldJournals();
    std::vector<std::string> column;
    column.reserve(inputs.size());
    for (const idq::LookupInput& input : inputs) {
      column.push_back(idq::journalNumber(input.number, input.cellFault));
    }
    journal = idq::Journal::open(column);
    if (journal.fault() == idq::JournalFault::InUse) {
      say(words.text(idq::MessageId::JournalInUse, {journal.path()}));
      return idq::kExitBadSettings;
    }
    if (journal.isOpen()) {
      options.journal = &journal;
    } else {
      say(words.text(idq::MessageId::JournalUnusable,
                     {journal.detail().empty() ? journal.path() : journal.detail()}));
    }
  }

  return idq::runLookups(
      settings, inputs, options,
      [] { return std::make_unique<idq::LazyLookupFetch>(idq::lookupModuleCandidates()); }, words,
      stdout, stderr);
}
