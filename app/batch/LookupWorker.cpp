#include "app/batch/LookupWorker.h"

#include <utility>
#include <vector>

#include "app/query/AppState.h"
#include "app/query/CardQuery.h"
#include "app/query/JsonAnswerDocument.h"
#include "app/query/Utf8ToLocal.h"
#include "app/settings/Settings.h"
#include "text/CodePage.h"

namespace idq {
namespace {

// The windows of the desktop program, as a list has them: the number comes from the list and
// the notice is no window.
class ListView final : public QueryView {
 public:
  void start(Text number) { number_ = std::move(number); }
  Text cardNumberText() override { return number_; }
  void showResult(const Text& /*text*/) override {}
  void hideQueryWindow() override {}
  void openNotice() override {}

 private:
  Text number_;
};

// The query's document, writing down each value the query reads, so that the list keeps the
// fields without a second parse or a second request.
class RecordingDocument final : public AnswerDocument {
 public:
  RecordingDocument(std::unique_ptr<AnswerDocument> inner, std::vector<Text>& values)
      : inner_(std::move(inner)), values_(values) {}

  bool Parse(const Text& text) override { return inner_ && inner_->Parse(text); }
  Text GetText(const Text& path) override {
    Text value = inner_ ? inner_->GetText(path) : Text();
    values_.push_back(value);
    return value;
  }

 private:
  std::unique_ptr<AnswerDocument> inner_;
  std::vector<Text>& values_;
};

class RecordingDocuments final : public AnswerDocumentFactory {
 public:
  std::unique_ptr<AnswerDocument> construct() override {
    values_.clear();
    return std::make_unique<RecordingDocument>(inner_.construct(), values_);
  }
  [[nodiscard]] const std::vector<Text>& values() const { return values_; }
  bool prepareAhead() override { return inner_.prepareAhead(); }

 private:
  JsonAnswerDocumentFactory inner_;
  std::vector<Text> values_;
};

// The fetch, keeping what the query's outcome does not carry: how long a busy service asks to
// be left alone.
class RecordingFetch final : public LookupFetch {
 public:
  explicit RecordingFetch(std::unique_ptr<LookupFetch> inner) : inner_(std::move(inner)) {}
  FetchResult fetch(const Text& requestAddress, const Text& headerText) override {
    FetchResult result = inner_ ? inner_->fetch(requestAddress, headerText) : FetchResult();
    retryAfter_ = result.retryAfter;
    heldBack_ = result.heldBack;
    return result;
  }
  void connectAhead(const Text& requestAddress) override {
    if (inner_) inner_->connectAhead(requestAddress);
  }
  // Set before each lookup: what the last one's wait gave is forgotten.
  void holdSendsAt(WebSendGate* gate) override {
    heldBack_ = false;
    if (inner_) inner_->holdSendsAt(gate);
  }
  void workWhileWaiting(std::function<bool()> step) override {
    if (inner_) inner_->workWhileWaiting(std::move(step));
  }
  void cancel() override {
    if (inner_) inner_->cancel();
  }
  [[nodiscard]] const Text& retryAfter() const { return retryAfter_; }
  [[nodiscard]] bool heldBack() const { return heldBack_; }

 private:
  std::unique_ptr<LookupFetch> inner_;
  Text retryAfter_;
  bool heldBack_ = false;
};

}  // namespace

struct LookupWorker::Parts {
  Parts(const Settings& settings, std::unique_ptr<LookupFetch> inner)
      : fetch(std::move(inner)), services{view, fetch, decoding, documents} {
    fillConstantState(state, settings.appCode(), settings.baseAddress());
    // The engines of the next Parse and query are set up while the answer is on its way,
    // instead of after it.
    fetch.workWhileWaiting([this] { return documents.prepareAhead(); });
  }
  ~Parts() { ReleaseAppState(state); }
  Parts(const Parts&) = delete;
  Parts& operator=(const Parts&) = delete;

  AppState state;
  ListView view;
  RecordingFetch fetch;
  Utf8AnswerDecoding decoding;
  RecordingDocuments documents;
  CardQueryServices services;
};

LookupWorker::LookupWorker(const Settings& settings, std::unique_ptr<LookupFetch> fetch)
    : parts_(std::make_unique<Parts>(settings, std::move(fetch))) {}

LookupWorker::~LookupWorker() = default;

WorkerAnswer LookupWorker::lookUp(const std::string& typed, WebSendGate* gate) {
  // The edit box holds GBK text; the same bytes go into the request.
  parts_->view.start(utf8ToGbk(typed));
  parts_->fetch.holdSendsAt(gate);
  const QueryOutcome outcome = CardQuery(parts_->state, parts_->services);
  const bool heldBack = gate != nullptr && parts_->fetch.heldBack();
  parts_->fetch.holdSendsAt(nullptr);
  return {BatchAnswer(outcome, parts_->documents.values()), parts_->fetch.retryAfter(), heldBack};
}

void LookupWorker::connectAhead() {
  parts_->fetch.connectAhead(CardRequestAddress(parts_->state, Text()));
}

void LookupWorker::cancel() { parts_->fetch.cancel(); }

}  // namespace idq
