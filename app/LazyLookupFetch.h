#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/CardQuery.h"

namespace idq {

// The lookup fetch from a module loaded at the first request, so that libcurl and the many
// libraries it pulls in cost nothing at start-up. The module gives its fetch through
// `idq_new_lookup_fetch`.
class LazyLookupFetch : public LookupFetch {
 public:
  // The module is looked for as each of `candidates`, in order, relative to the folder of the
  // running executable.
  explicit LazyLookupFetch(std::vector<std::string> candidates);
  ~LazyLookupFetch() override;

  // The inner fetch's answer; empty when the module cannot be loaded.
  Bytes fetch(const Text& requestAddress, const Text& headerText) override;

 private:
  std::unique_ptr<LookupFetch> load();

  std::vector<std::string> candidates_;
  bool tried_ = false;
  std::unique_ptr<LookupFetch> inner_;
};

}  // namespace idq
