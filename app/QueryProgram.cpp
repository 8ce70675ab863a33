#include "app/QueryProgram.h"

#include <QTimer>

#include "app/QueryWindow.h"
#include "app/ResultLabel.h"
#include "app/WaitingFetch.h"
#include "app/WindowQueryView.h"
#include "app/WindowText.h"
#include "app/query/Settings.h"

namespace idq {

void OnQueryWindowCreated(AppState& state, const Settings& settings, QueryView& view) {
  fillConstantState(state, settings.appCode(), settings.baseAddress());
  view.showResult(state.requestAddress);
}

void OnCardNumberChanged(AppState& state, QueryView& view) {
  state.cardNumber = view.cardNumberText();
}

struct QueryProgram::Parts {
  Parts(AppState& appState, const Settings& programSettings, LookupFetch& fetch,
        AnswerDecoding& decoding, AnswerDocumentFactory& documentFactory)
      : state(appState),
        settings(programSettings),
        window(QueryWindow::Controls::Later),
        view(window),
        waitingFetch(fetch, window),
        documents(documentFactory),
        services{view, waitingFetch, decoding, documentFactory} {}

  // The controls and the created event, once, when the window is first shown or looked at.
  void createControls() {
    if (window.hasControls()) return;
    window.createControls();
    OnQueryWindowCreated(state, settings, view);
  }

  void query() {
    // The click's own handler is never entered twice, but a query can be started only once.
    if (querying) return;
    querying = true;
    view.forgetNotice();
    CardQuery(state, services);
    if (view.noticeOpened()) window.show();
    querying = false;
    prepareInIdleTime();
    if (waitingFetch.takeCloseRequest()) window.close();
  }

  // What the next query would otherwise set up while the user waits, one step per turn of the
  // event loop so that the window stays quick to answer.
  void prepareInIdleTime() {
    QTimer::singleShot(0, &window, [this] {
      if (querying) return;
      waitingFetch.prepareAhead();
      if (!glyphsPrepared) {
        glyphsPrepared = true;
        window.resultLabel().prepareGlyphs(toQString(CardQueryLabelTexts()));
        prepareInIdleTime();
      } else if (documents.prepareAhead()) {
        prepareInIdleTime();
      }
    });
  }

  AppState& state;
  const Settings& settings;
  QueryWindow window;
  WindowQueryView view;
  WaitingFetch waitingFetch;
  AnswerDocumentFactory& documents;
  CardQueryServices services;
  bool querying = false;
  bool glyphsPrepared = false;
};

QueryProgram::QueryProgram(AppState& state, const Settings& settings, LookupFetch& fetch,
                           AnswerDecoding& decoding, AnswerDocumentFactory& documents)
    : parts_(std::make_unique<Parts>(state, settings, fetch, decoding, documents)) {
  Parts& parts = *parts_;
  parts.window.setCardNumberChanged([&parts] { OnCardNumberChanged(parts.state, parts.view); });
  parts.window.setQueryClicked([&parts] { parts.query(); });
}

QueryProgram::~QueryProgram() = default;

void QueryProgram::show() {
  Parts& parts = *parts_;
  // Mapped first: the window manager's work and the making of the fonts and controls overlap,
  // and all of it is done before the window's first paint.
  const bool first = !parts.window.hasControls();
  parts.window.show();
  parts.createControls();
  if (first) parts.prepareInIdleTime();
}

QueryWindow& QueryProgram::window() {
  parts_->createControls();
  return parts_->window;
}

}  // namespace idq
