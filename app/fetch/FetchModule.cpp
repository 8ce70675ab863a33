// The module that LazyLookupFetch loads: the lookup fetch over WebRequest and libcurl.
#include "app/fetch/WebLookupFetch.h"

extern "C" __attribute__((visibility("default"))) idq::LookupFetch* idq_new_lookup_fetch() {
  return new idq::WebLookupFetch;
}
