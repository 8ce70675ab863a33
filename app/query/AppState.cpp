#include "app/query/AppState.h"

namespace idq {

void fillConstantState(AppState& state, const Text& appCode, const Text& baseAddress) {
  state.appCode = appCode;
  state.baseAddress = baseAddress;
  state.lookupPath = "/IDcard";
  state.queryPrefix = "?cardno=";
}

void ReleaseAppState(AppState& state) {
  state.appCode = Text();
  state.baseAddress = Text();
  state.lookupPath = Text();
  state.queryPrefix = Text();
  state.requestAddress = Text();
  state.cardNumber = Text();
  state.answerBody = Bytes();
}

}  // namespace idq
