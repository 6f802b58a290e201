#pragma once
// Stale lists answered at once while a detached process fetches them anew, so
// that a Tab waits for `cf curl` only the first time a list is needed. Only
// completion runs answer stale lists; every other lookup waits for a fresh one.
//
// A running refresh holds a lock on the mark ".KIND.refresh" beside the list
// (no list file starts with a dot) and removes it when it ends. A failed one
// leaves the stale list in place with its modification time set to the
// failure's: a list changed after its expiry marks a failed refresh, and no
// new one starts for a minute. Nothing is left beside the lists once the
// refresh has ended.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "base/mapped_file.h"
#include "base/process_value.h"
#include "cf/caches.h"
#include "cf/curl.h"
#include "cf/timestamp.h"

namespace zorvit::cf {

// How a list is made anew from the Cloud Controller.
struct Refill {
  // The new list; nothing when a call failed.
  std::function<std::optional<ItemList>()> fetch;
  // Whether an empty list is written; when not, an empty answer removes the stale list.
  bool writeEmpty = true;
};

// A stale list file as a lookup found it.
struct StaleList {
  CacheType kind;
  // The org it is cached under, empty for the current one.
  std::string org;
  // Its directory.
  std::string dir;
  base::FileStamp stamp;
  TimePoint expires;
};

class RefreshInterface {
 public:
  virtual ~RefreshInterface() = default;

  // Whether a list of kind `t` that went stale at `expires` may be answered
  // now: in a completion run, for a kind with a time-out, less than a day after.
  virtual bool MayAnswerStale(const CacheType& t, TimePoint expires) = 0;
  // Starts a detached refresh of `list` unless one is running or one failed
  // less than a minute ago. The refresh writes the list only while the file
  // it replaces is still the one read: a list invalidated meanwhile stays gone.
  virtual void Start(const StaleList& list, const Refill& refill) = 0;
};

// The one background refresher of the process.
extern base::ProcessValue<RefreshInterface> BackgroundRefresh;

// Lets stale lists be answered (a completion run), or not.
void AnswerStaleLists(bool on);

// How long after its expiry a list is still answered, and how long a failed refresh waits.
inline constexpr std::chrono::hours kStaleAnswerLimit{24};
inline constexpr std::chrono::seconds kRetryAfterFailure{60};

}  // namespace zorvit::cf
