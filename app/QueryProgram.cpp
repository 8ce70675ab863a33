#include "app/QueryProgram.h"

#include <QGuiApplication>

#include "app/Messages.h"
#include "app/QueryWindow.h"
#include "app/WindowQueryView.h"
#include "app/WindowText.h"
#include "app/query/Settings.h"

namespace idq {
namespace {

// The request is synchronous: the window takes no input meanwhile, and the cursor says so.
// A failed lookup says why on standard error; the window shows what it always shows.
class BusyCursorFetch : public LookupFetch {
 public:
  explicit BusyCursorFetch(LookupFetch& inner) : inner_(inner) {}

  Bytes fetch(const Text& requestAddress, const Text& headerText) override {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Bytes body = inner_.fetch(requestAddress, headerText);
    QGuiApplication::restoreOverrideCursor();
    const Text failure = inner_.lastFailure();
    if (!failure.isEmpty()) printLine(messages::lookupFailed(toQString(failure)));
    return body;
  }
  [[nodiscard]] Text lastFailure() const override { return inner_.lastFailure(); }

 private:
  LookupFetch& inner_;
};

}  // namespace

void OnQueryWindowCreated(AppState& state, const Settings& settings, QueryView& view) {
  fillConstantState(state, settings.appCode(), settings.baseAddress());
  view.showResult(state.requestAddress);
}

void OnCardNumberChanged(AppState& state, QueryView& view) {
  state.cardNumber = view.cardNumberText();
}

struct QueryProgram::Parts {
  Parts(AppState& appState, LookupFetch& fetch, AnswerDecoding& decoding,
        AnswerDocumentFactory& documents)
      : state(appState),
        view(window),
        busyFetch(fetch),
        services{view, busyFetch, decoding, documents} {}

  AppState& state;
  QueryWindow window;
  WindowQueryView view;
  BusyCursorFetch busyFetch;
  CardQueryServices services;
};

QueryProgram::QueryProgram(AppState& state, const Settings& settings, LookupFetch& fetch,
                           AnswerDecoding& decoding, AnswerDocumentFactory& documents)
    : parts_(std::make_unique<Parts>(state, fetch, decoding, documents)) {
  Parts& parts = *parts_;
  OnQueryWindowCreated(parts.state, settings, parts.view);
  parts.window.setCardNumberChanged([&parts] { OnCardNumberChanged(parts.state, parts.view); });
  parts.window.setQueryClicked([&parts] {
    parts.view.forgetNotice();
    CardQuery(parts.state, parts.services);
    if (parts.view.noticeOpened()) parts.window.show();
  });
}

QueryProgram::~QueryProgram() = default;

void QueryProgram::show() { parts_->window.show(); }

QueryWindow& QueryProgram::window() { return parts_->window; }

}  // namespace idq
