#pragma once

#include "app/query/QueryServices.h"

namespace idq {

class QueryWindow;

// The query view over the real windows: the edit box, the result label, the query window's
// visibility and the modal notice.
class WindowQueryView : public QueryView {
 public:
  explicit WindowQueryView(QueryWindow& window) : window_(window) {}

  Text cardNumberText() override;
  void showResult(const Text& text) override;
  void hideQueryWindow() override;
  // Opens a NoticeWindow with the built-in picture and waits in its nested loop. True.
  void openNotice() override;

  // True once a notice has been opened since the last call of forgetNotice.
  [[nodiscard]] bool noticeOpened() const { return noticeOpened_; }
  void forgetNotice() { noticeOpened_ = false; }

  // The query window was closed while a query ran: from now on the view changes, shows and
  // opens nothing, so that the program ends painting nothing more.
  void windowClosed() { closed_ = true; }

 private:
  QueryWindow& window_;
  bool noticeOpened_ = false;
  bool closed_ = false;
};

}  // namespace idq
