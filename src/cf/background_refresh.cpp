#include "cf/background_refresh.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/detach.h"
#include "cf/lookup_cache.h"
#include "trace/trace.h"

namespace zorvit::cf {
namespace {

namespace fs = std::filesystem;

bool answerStale = false;

std::int64_t nanoseconds(TimePoint when) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
}

// Whether the file at `path` is still the one `stamp` describes, unchanged.
bool unchanged(const std::string& path, const base::FileStamp& stamp) {
  auto now = base::StampOf(path);
  return now && now->SameFile(stamp) && now->modified == stamp.modified;
}

// Whether the descriptor `fd` holds the file now at `path`: a mark removed by a
// refresh that has just ended may still be open here.
bool holdsPath(int fd, const std::string& path) {
  struct stat held {};
  auto now = base::StampOf(path);
  return ::fstat(fd, &held) == 0 && now &&
         now->SameFile(
             {static_cast<std::uint64_t>(held.st_dev), static_cast<std::uint64_t>(held.st_ino), 0});
}

// Runs in the detached process, holding the mark's lock.
void refresh(const StaleList& list, const Refill& refill, const std::string& file,
             const std::string& mark) {
  // Lookups made by the refill itself wait for the Cloud Controller.
  answerStale = false;
  std::optional<ItemList> items = refill.fetch();
  if (unchanged(file, list.stamp)) {
    if (!items) {
      // The failure's time on the stale list keeps Tabs from retrying at once.
      ::utimensat(AT_FDCWD, file.c_str(), nullptr, 0);
    } else if (items->empty() && !refill.writeEmpty) {
      ::unlink(file.c_str());
    } else {
      Cache->WriteForOrg(list.kind, *items, list.org);
    }
  }
  ::unlink(mark.c_str());
}

class Refresher : public RefreshInterface {
 public:
  bool MayAnswerStale(const CacheType& t, TimePoint expires) override {
    return answerStale && t.Timeout > 0 &&
           std::chrono::system_clock::now() - expires < kStaleAnswerLimit;
  }

  void Start(const StaleList& list, const Refill& refill) override {
    std::int64_t now = nanoseconds(std::chrono::system_clock::now());
    bool failedRecently =
        list.stamp.modified > nanoseconds(list.expires) &&
        now - list.stamp.modified <
            std::chrono::duration_cast<std::chrono::nanoseconds>(kRetryAfterFailure).count();
    if (failedRecently) return;

    std::string file = (fs::path(list.dir) / list.kind.Name).string();
    std::string mark = (fs::path(list.dir) / ("." + list.kind.Name + ".refresh")).string();
    int fd = ::open(mark.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !holdsPath(fd, mark)) {
      ::close(fd);
      return;
    }
    // Another refresh may have replaced the list (or marked it failed) since it was read.
    if (!unchanged(file, list.stamp)) {
      ::unlink(mark.c_str());
      ::close(fd);
      return;
    }
    // The detached process keeps the lock; this one lets go of its descriptor.
    if (base::RunDetached(fd, [&] {
          trace::ForgetInheritedFile();
          refresh(list, refill, file, mark);
        }) < 0) {
      ::unlink(mark.c_str());
    }
    ::close(fd);
  }
};

std::unique_ptr<RefreshInterface> newRefresher() {
  return std::make_unique<Refresher>();
}

}  // namespace

base::ProcessValue<RefreshInterface> BackgroundRefresh{&newRefresher};

void AnswerStaleLists(bool on) {
  answerStale = on;
}

}  // namespace zorvit::cf
