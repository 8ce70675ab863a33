#pragma once

#include "text/Bytes.h"
#include "text/Text.h"

namespace idq {

// The values that live for the whole run. The first four are set once at start.
struct AppState {
  Text appCode;      // the service's application code: a secret, sent only in its header
  Text baseAddress;  // scheme and host of the service, no trailing "/"
  Text lookupPath;
  Text queryPrefix;
  Text requestAddress;  // the address of the last request
  Text cardNumber;      // the edit box's text as last read
  Bytes answerBody;     // the body of the last answer, as received
};

// Sets the constant members from the two settings.
void fillConstantState(AppState& state, const Text& appCode, const Text& baseAddress);
// Releases every member, in the order they are declared.
void ReleaseAppState(AppState& state);

}  // namespace idq
