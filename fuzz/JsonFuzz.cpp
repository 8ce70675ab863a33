// Caller texts against the script literals: any bytes set as a member value come back as the
// engine's conversion makes them (a byte that begins no GBK character as "?"), so no text can
// end its literal early; and texts given as JSON, parsed or appended run nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "json/JsonDocument.h"
#include "text/CodePage.h"

namespace {

using idq::JsonDocument;
using idq::Text;
using idq::ValueForm;

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// A global that only code from a caller's text could make.
const Text kCanaryType = "constructor.constructor('return typeof canary')()";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One engine for all inputs: making one costs far more than the edits.
  static JsonDocument document;
  const Text text(std::string_view(reinterpret_cast<const char*>(data), size));

  document.Clear();
  document.SetValue("a", text);
  check(document.GetText("a") == idq::utf8ToGbk(idq::gbkToUtf8(text.view())),
        "a value comes back as given");
  document.SetValue("b", text, ValueForm::Json);
  document.SetJson("c", text);
  document.Append(text, "d");
  document.Append(text, "e", ValueForm::Json);
  document.SetElement(1, text, ValueForm::Json);
  check(document.GetText(kCanaryType) == Text("undefined"), "no caller text runs");
  if (size % 16 == 0) {
    // Parsing starts a fresh engine: too slow for every input.
    JsonDocument parsed;
    static_cast<void>(parsed.Parse(text));
    parsed.Clear();
    check(parsed.GetText(kCanaryType) == Text("undefined"), "parsing runs nothing");
  }
  return 0;
}
