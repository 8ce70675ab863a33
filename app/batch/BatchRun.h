#pragma once

#include <cstddef>
#include <string>

#include "app/batch/BatchAnswer.h"
#include "app/batch/LookupWorker.h"

namespace idq {

class Settings;

// Lookups at once, 1 to kMaxJobs.
constexpr int kMaxJobs = 16;
constexpr int kDefaultJobs = 4;

// After this many lookups in a row that ended without an answer, a list gives the service up.
constexpr int kMostSilentLookups = 5;

// What a run's front end is asked and told, on the thread that runs it.
class BatchEvents {
 public:
  virtual ~BatchEvents() = default;
  // The typed number (UTF-8) of distinct number `number`.
  virtual std::string numberOf(std::size_t number) = 0;
  // Whether `number` may start now, `underWay` being under way: the front end's own bound (how
  // far the lookups may run ahead of its output).
  virtual bool mayStart(std::size_t /*number*/, int /*underWay*/) { return true; }
  // Whether answers that come now could be lost (an output that may yet fail has taken none).
  // While so, one lookup sends at a time; those started beside it connect and wait, before
  // their requests, at the run's send gate, which opens once this turns false and drops them
  // unsent when the run stops.
  virtual bool sendsHeld() { return false; }
  // A lookup is starting; until its done() or abandoned(), it may still come back unsent.
  virtual void started(std::size_t /*number*/) {}
  // A lookup started was dropped before its request went out: as if it had never started. It
  // may start again later.
  virtual void notSent(std::size_t /*number*/) {}
  // A number's final answer. False stops the run: no further lookup starts, those under way
  // are waited for.
  virtual bool done(std::size_t number, const BatchAnswer& answer) = 0;
  // The answers that came together have all been given to done(): a moment to keep them
  // together (one write to disk for the lot).
  virtual void settled() {}
  // The stop descriptor can be read: what to do about it.
  enum class StopRequest { None, AfterThoseUnderWay, Now };
  virtual StopRequest stopRequested() { return StopRequest::None; }
  // A number that was under way when the run was stopped Now: sent, its answer never taken.
  virtual void abandoned(std::size_t /*number*/) {}
};

struct BatchOptions {
  int jobs = 4;
  // A descriptor whose readiness asks the run to stop (a signal descriptor, an event); -1
  // for none.
  int stopDescriptor = -1;
};

enum class BatchEnd { Finished, Stopped, Abandoned };

// Looks up `count` distinct numbers, up to `jobs` at once, each on a worker with its own
// fetch from `makeFetch`; a busy service is left alone as it asks (BusySchedule). Every number
// started ends in one done(), one notSent() or, when stopped Now, one abandoned(); numbers not
// started get none.
[[nodiscard]] BatchEnd runBatch(const Settings& settings, std::size_t count,
                                const BatchOptions& options, const FetchMaker& makeFetch,
                                BatchEvents& events);

}  // namespace idq
