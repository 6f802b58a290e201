#include "cf/background_refresh.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/bounded_run.h"
#include "base/detach.h"
#include "cf/cache_entry.h"
#include "cf/lookup_cache.h"
#include "cf/refresh_guards.h"
#include "cf/user_info.h"
#include "trace/trace.h"

namespace zorvit::cf {
namespace {

namespace fs = std::filesystem;

bool answerStale = false;

// Where a failed refresh of `list` records its time.
std::string FailureRecord(const StaleList& list) {
  return (fs::path(list.dir) / ("." + list.kind.Name + ".failed")).string();
}

// Whether a refresh failed less than kRetryAfterFailure ago (or, by a clock
// set back, as far ahead).
bool FailedRecently(const std::string& record) {
  auto stamp = base::StampOf(record);
  if (!stamp) return false;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto age = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() - stamp->modified;
  auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(kRetryAfterFailure).count();
  return age < limit && age > -limit;
}

void RecordFailure(const std::string& record) {
  int fd = ::open(record.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  ::futimens(fd, nullptr);
  ::close(fd);
}

bool SameFile(const std::optional<base::FileStamp>& now, const base::FileStamp& stamp) {
  return now && now->SameFile(stamp) && now->modified == stamp.modified;
}

// Whether the file at `path` is still the one `stamp` describes, unchanged.
bool Unchanged(const std::string& path, const base::FileStamp& stamp) {
  return SameFile(base::StampOf(path), stamp);
}

// The chain's answer as the bounded run hands it over: an empty text for no
// list, else the list as a cache entry.
std::string EncodeAnswer(const std::optional<ItemList>& items) {
  return items ? EncodeCacheEntry(*items, TimePoint{}) : std::string();
}

// Writes what the chain found in place of the stale list; the write's error.
base::Status ReplaceList(const StaleList& list, const std::string& file,
                         const std::string& answer) {
  if (answer.empty()) {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return base::Error{"cannot remove"};
    return base::Ok();
  }
  auto entry = DecodeCacheEntry(answer);
  if (!entry || !entry->Items) return base::Error{"the chain's answer does not decode"};
  return Cache->WriteIn(list.dir, list.kind, *entry->Items);
}

// Runs in the detached process, holding the list's lock; `tab` is the target
// the Tab read the list under.
void Refresh(const StaleList& list, const Refill& refill, const global::UserInfo& tab) {
  // Lookups made by the refill itself wait for the Cloud Controller.
  answerStale = false;
  bool currentOrg = list.org.empty();
  std::string file = (fs::path(list.dir) / list.kind.Name).string();
  std::string record = FailureRecord(list);

  std::optional<std::string> answer =
      base::RunBounded(kRefreshLimit, [&]() -> std::optional<std::string> {
        RefreshGuards guards(tab, list.kind, currentOrg);
        Refilled refilled = refill.fetch();
        if (!refilled.ok() || guards.TargetChanged()) return std::nullopt;
        return EncodeAnswer(*refilled);
      });
  // The user may have logged in elsewhere after the last call.
  if (!answer || !SameTarget(tab, FreshUserInfo(), list.kind, currentOrg)) {
    RecordFailure(record);
    return;
  }
  // A list replaced or removed meanwhile (a lookup, `push`, `cache clear`)
  // stays as it is now.
  if (!Unchanged(file, list.stamp)) return;
  if (!ReplaceList(list, file, *answer).ok()) {
    RecordFailure(record);
    return;
  }
  ::unlink(record.c_str());
}

class Refresher : public RefreshInterface {
 public:
  bool MayAnswerStale(const CacheType& t, TimePoint expires) override {
    return answerStale && t.Timeout > 0 &&
           std::chrono::system_clock::now() - expires < kStaleAnswerLimit;
  }

  void Start(const StaleList& list, const Refill& refill) override {
    if (FailedRecently(FailureRecord(list))) return;
    // A folder this process cannot write would keep the stale list however
    // often it is fetched.
    if (::faccessat(AT_FDCWD, list.dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return;
    std::string file = (fs::path(list.dir) / list.kind.Name).string();
    // Non-blocking: a pipe put in the list's place must not stall a Tab.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    // The lock is on the file the Tab read, and counts only while that file
    // is still the list: one replaced since (by a refresh that has just ended)
    // is locked by nobody who looks.
    if (!SameFile(base::StampOfDescriptor(fd), list.stamp) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        !Unchanged(file, list.stamp)) {
      ::close(fd);
      return;
    }
    global::UserInfo tab = CurrentUserInfo();
    // The detached process keeps the lock; this one lets go of its descriptor.
    base::RunDetached(fd, [&] {
      trace::ForgetInheritedFile();
      Refresh(list, refill, tab);
    });
    ::close(fd);
  }
};

std::unique_ptr<RefreshInterface> NewRefresher() {
  return std::make_unique<Refresher>();
}

}  // namespace

base::ProcessValue<RefreshInterface> BackgroundRefresh{&NewRefresher};

void AnswerStaleLists(bool on) {
  answerStale = on;
}

}  // namespace zorvit::cf
