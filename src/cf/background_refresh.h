#pragma once
// Stale lists answered at once while a detached process fetches them anew, so
// that a Tab waits for `cf curl` only the first time a list is needed. Only
// completion runs answer stale lists; every other lookup waits for a fresh one.
//
// A running refresh holds a lock (flock) on the stale list file itself: at
// most one refresh of a list runs, and nothing on disk says so, so nothing is
// left behind however the refresh ends. Its chain of calls runs in a process
// group of its own, within kRefreshLimit as a whole; each call first confirms
// that cf still names the Tab's target, and the chain changes no other list
// (cf/refresh_guards.h). The list is then written only while the file is
// still the one the Tab read.
//
// A refresh fails when a call of its chain fails (a partial list is no list),
// the target changed, the limit passed, a signal stopped it or its write
// failed. It then leaves the stale list exactly as it was and records the
// failure's time in ".KIND.failed" beside the list (no list file starts with
// a dot), which a successful refresh removes; no refresh of the list starts
// for kRetryAfterFailure after a failure. A folder this process cannot write
// gets no refresh at all: it could never take the new list.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/files.h"
#include "base/process_value.h"
#include "base/result.h"
#include "cf/caches.h"
#include "cf/curl.h"
#include "cf/timestamp.h"

namespace zorvit::cf {

// What a refill found: the new list; no list, when the Cloud Controller
// holds nothing a lookup would keep (the stale list then goes); or an error
// when a call failed, which keeps the stale list as it was.
using Refilled = base::Result<std::optional<ItemList>>;

// How a list is made anew from the Cloud Controller.
struct Refill {
  std::function<Refilled()> fetch;
};

// A stale list file as a lookup found it.
struct StaleList {
  CacheType kind;
  // The org it is cached under, empty for the current one.
  std::string org;
  // Its directory.
  std::string dir;
  base::FileStamp stamp;
};

class RefreshInterface {
 public:
  virtual ~RefreshInterface() = default;

  // Whether a list of kind `t` that went stale at `expires` may be answered
  // now: in a completion run, for a kind with a time-out, less than a day after.
  virtual bool MayAnswerStale(const CacheType& t, TimePoint expires) = 0;
  // Starts a detached refresh of `list` for the current target unless one is
  // running, one failed less than kRetryAfterFailure ago or the folder cannot
  // be written. The refresh writes the list only while the file it replaces is
  // still the one read: a list invalidated meanwhile stays gone.
  virtual void Start(const StaleList& list, const Refill& refill) = 0;
};

// The one background refresher of the process.
extern base::ProcessValue<RefreshInterface> BackgroundRefresh;

// Lets stale lists be answered (a completion run), or not.
void AnswerStaleLists(bool on);

// How long after its expiry a list is still answered, how long a refresh's
// chain may take, and how long after a failed refresh the next may start.
inline constexpr std::chrono::hours kStaleAnswerLimit{24};
inline constexpr std::chrono::seconds kRefreshLimit{60};
inline constexpr std::chrono::seconds kRetryAfterFailure{60};

}  // namespace zorvit::cf
