#pragma once

#include <utility>

#include "app/CardQuery.h"

namespace idq::testing {

// The windows of a card query as plain fields: a fixed card number in, the label text and
// the hide and notice calls out.
class FixedView final : public QueryView {
 public:
  explicit FixedView(Text cardNumber) : cardNumber_(std::move(cardNumber)) {}
  Text cardNumberText() override { return cardNumber_; }
  void showResult(const Text& text) override { shown = text; }
  void hideQueryWindow() override { hidden = true; }
  bool openNotice() override {
    noticed = true;
    return true;
  }

  Text shown;
  bool hidden = false;
  bool noticed = false;

 private:
  Text cardNumber_;
};

}  // namespace idq::testing
