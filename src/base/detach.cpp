#include "base/detach.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>

namespace zorvit::base {
namespace {

// Closes every descriptor from 3 up, except `keep`.
void CloseInherited(int keep) {
  if (keep < 3) {
    ::close_range(3, UINT_MAX, 0);
    return;
  }
  if (keep > 3) ::close_range(3, static_cast<unsigned>(keep) - 1, 0);
  ::close_range(static_cast<unsigned>(keep) + 1, UINT_MAX, 0);
}

}  // namespace

int RunDetached(int keepFd, const std::function<void()>& work) {
  pid_t pid = ::fork();
  if (pid != 0) return pid < 0 ? -1 : static_cast<int>(pid);
  ::setsid();
  // A descriptor among the standard ones (a shell may have closed them before
  // the caller opened it) would be lost to /dev/null below: keep a copy above
  // them, which holds the same open file and so the same locks.
  if (keepFd >= 0 && keepFd <= 2) keepFd = ::fcntl(keepFd, F_DUPFD_CLOEXEC, 3);
  int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    if (null > 2) ::close(null);
  }
  CloseInherited(keepFd);
  int status = 0;
  try {
    work();
  } catch (...) {
    status = 1;
  }
  ::_exit(status);
}

}  // namespace zorvit::base
