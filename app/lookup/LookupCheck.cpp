// --check: what each number says of itself, with no lookup.
#include <string>
#include <string_view>

#include "app/lookup/LookupOutput.h"
#include "app/lookup/LookupRun.h"
#include "app/lookup/LookupWords.h"
#include "app/lookup/RunOutput.h"
#include "app/query/CardNumber.h"
#include "app/query/ExitStatus.h"

namespace idq {

int runChecks(const std::vector<LookupInput>& inputs, OutputForm form, const LookupWords& words,
              std::FILE* out, std::FILE* err) {
  RunOutput output(out, err, inputs.size());
  const int day = todayYmd();
  int status = kExitOk;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const LookupInput& input = inputs[i];
    const NumberCheck check = checkNumber(input.number, day);
    if (!check.valid) status = kExitSomeShowedTheHeading;
    const std::string number = shownNumber(input.number);
    const std::string_view reason = faultWord(check.fault);
    const bool written = output.write(
        form == OutputForm::Json
            ? checkJson({number, input.line}, check, reason, words.refusal(check.fault))
            : (i > 0 ? "\n" : "") + words.numberHeading(visibleText(number), input.line, false) +
                  words.checkLines(check));
    if (!written) {
      output.say(words.text(MessageId::OutputFailed, {output.failure()}));
      return kExitLookupFailed;
    }
  }
  return status;
}

}  // namespace idq
