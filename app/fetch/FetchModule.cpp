// The module that LazyLookupFetch loads: the lookup fetch over WebRequest and libcurl.
#include "app/fetch/WebLookupFetch.h"
#include "web/WebRequest.h"

extern "C" __attribute__((visibility("default"))) idq::LookupFetch* idq_new_lookup_fetch() {
  return new idq::WebLookupFetch;
}

// What a run of many lookups sets up once, before its fetches are made; the transfer library
// was set up by the first fetch made.
extern "C" __attribute__((visibility("default"))) void idq_prepare_lookup_run(
    const idq::Text& address, int keptConnections) {
  idq::PrepareWebTrustFor(address);
  idq::SetKeptConnections(keptConnections);
}
