#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/batch/BatchAnswer.h"
#include "app/query/QueryServices.h"

namespace idq {

class Settings;

// Makes the fetch of one worker; called on the worker's own thread.
using FetchMaker = std::function<std::unique_ptr<LookupFetch>()>;

// What a lookup gave, with what the schedule needs besides: how long a busy service asks to be
// left alone.
struct WorkerAnswer {
  BatchAnswer answer;
  Text retryAfter;
  // The request waited at its send gate and never went out: as if the lookup never started.
  bool heldBack = false;
};

// One worker's card query, as the window runs it: its own state, fetch and engines, all made
// and used on the thread that calls it.
class LookupWorker {
 public:
  LookupWorker(const Settings& settings, std::unique_ptr<LookupFetch> fetch);
  ~LookupWorker();
  LookupWorker(const LookupWorker&) = delete;
  LookupWorker& operator=(const LookupWorker&) = delete;

  // One paid query for the number as typed (UTF-8); once connected, its request waits at
  // `gate`, when given, before it goes out.
  [[nodiscard]] WorkerAnswer lookUp(const std::string& typed, WebSendGate* gate = nullptr);
  // Opens ahead the connection the first lookup takes, sending nothing.
  void connectAhead();
  // Ends a lookup under way as soon as it can, and every later one at once; any thread.
  void cancel();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace idq
