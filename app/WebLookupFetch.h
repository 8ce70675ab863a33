#pragma once

#include "app/CardQuery.h"

namespace idq {

// The lookup fetch over WebRequest: a direct GET with redirects off and the per-call cookie
// engine off, sending the header text with its default lines.
class WebLookupFetch : public LookupFetch {
 public:
  // The answer body, empty when the exchange failed.
  Bytes fetch(const Text& requestAddress, const Text& headerText) override;
};

}  // namespace idq
