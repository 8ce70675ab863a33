#include "app/lookup/LookupRun.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/lookup/CheckCharacter.h"
#include "app/lookup/LookupOutput.h"
#include "app/lookup/LookupWords.h"
#include "app/query/AppState.h"
#include "app/query/CardQuery.h"
#include "app/query/JsonAnswerDocument.h"
#include "app/query/NoticeText.h"
#include "app/query/Settings.h"
#include "app/query/Utf8ToLocal.h"
#include "text/CodePage.h"

namespace idq {
namespace {

void print(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// The windows of the desktop program, as a terminal has them: the number comes from the
// command line, the label text is kept for printing and the notice goes to standard error.
class LookupView final : public QueryView {
 public:
  explicit LookupView(std::FILE* err) : err_(err) {}

  void start(Text number) {
    number_ = std::move(number);
    shown_ = Text();
  }
  Text cardNumberText() override { return number_; }
  void showResult(const Text& text) override { shown_ = text; }
  void hideQueryWindow() override {}
  // The notice is printed once the query has ended, and only when the service gave nothing:
  // an exchange that failed is no empty balance.
  void openNotice() override {}

  [[nodiscard]] const Text& shown() const { return shown_; }

 private:
  std::FILE* err_;
  Text number_;
  Text shown_;
};

// The query's document, writing down each field the query reads, so that --json gives what the
// label shows without a second parse or a second request.
class RecordingDocument final : public AnswerDocument {
 public:
  RecordingDocument(std::unique_ptr<AnswerDocument> inner, std::vector<FieldRead>& reads)
      : inner_(std::move(inner)), reads_(reads) {}

  bool Parse(const Text& text) override { return inner_ && inner_->Parse(text); }
  Text GetText(const Text& path) override {
    Text value = inner_ ? inner_->GetText(path) : Text();
    reads_.push_back({path, value});
    return value;
  }

 private:
  std::unique_ptr<AnswerDocument> inner_;
  std::vector<FieldRead>& reads_;
};

class RecordingDocuments final : public AnswerDocumentFactory {
 public:
  std::unique_ptr<AnswerDocument> construct() override {
    reads_.clear();
    return std::make_unique<RecordingDocument>(inner_.construct(), reads_);
  }
  [[nodiscard]] const std::vector<FieldRead>& reads() const { return reads_; }

 private:
  JsonAnswerDocumentFactory inner_;
  std::vector<FieldRead> reads_;
};

int statusOf(QueryEnd end) {
  switch (end) {
    case QueryEnd::Shown:
      return kEveryNumberShown;
    case QueryEnd::Heading:
      return kSomeShowedTheHeading;
    case QueryEnd::Notice:
      return kServiceGaveNothing;
    case QueryEnd::Failed:
      return kLookupFailed;
  }
  return kLookupFailed;
}

}  // namespace

struct LookupRun::Parts {
  Parts(LookupFetch& fetch, std::FILE* err, const LookupWords& lookupWords)
      : words(lookupWords), view(err), services{view, fetch, decoding, documents} {}

  const LookupWords& words;

  AppState state;
  LookupView view;
  Utf8AnswerDecoding decoding;
  RecordingDocuments documents;
  CardQueryServices services;
  OutputForm form = OutputForm::Text;
  std::FILE* out = nullptr;
  std::FILE* err = nullptr;
  int looked = 0;
};

LookupRun::LookupRun(const Settings& settings, LookupFetch& fetch, const LookupWords& words,
                     OutputForm form, std::FILE* out, std::FILE* err)
    : parts_(std::make_unique<Parts>(fetch, err, words)) {
  fillConstantState(parts_->state, settings.appCode(), settings.baseAddress());
  parts_->form = form;
  parts_->out = out;
  parts_->err = err;
}

LookupRun::~LookupRun() { ReleaseAppState(parts_->state); }

bool LookupRun::lookUp(std::string_view typed) {
  Parts& parts = *parts_;
  ++parts.looked;
  if (!endsInCheckCharacter(typed)) {
    print(parts.err, "idcard-lookup: " + parts.words.notCheckCharacter(parts.looked) + "\n");
  }
  // The edit box holds GBK text; the same bytes go into the request.
  parts.view.start(utf8ToGbk(typed));
  const QueryOutcome outcome = CardQuery(parts.state, parts.services);
  const std::string failure = gbkToUtf8(outcome.failure.view());
  if (outcome.end == QueryEnd::Failed) {
    print(parts.err, "idcard-lookup: " + parts.words.lookupFailed(failure) + "\n");
  } else if (outcome.end == QueryEnd::Notice) {
    print(parts.err, resultBlock(kNoticeText));
  }

  const bool shown = outcome.end == QueryEnd::Shown;
  if (parts.form == OutputForm::Json) {
    print(parts.out,
          resultJson(typed, shown ? parts.documents.reads() : std::vector<FieldRead>(), failure));
  } else {
    print(parts.out, (parts.looked > 1 ? "\n" : "") + resultBlock(parts.view.shown()));
  }
  status_ = std::max(status_, statusOf(outcome.end));
  return outcome.end != QueryEnd::Notice;
}

}  // namespace idq
