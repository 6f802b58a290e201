#include "base/bounded_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace zorvit::base {
namespace {

using Clock = std::chrono::steady_clock;

// The signals that stop the work rather than this process.
sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&set, signal);
  return set;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Ends what the copy hands over: the work may end the copy with status 0
// without returning (an exit on the way), but cannot write this after it.
constexpr char kEnd = '\n';

// The forked copy: runs `work` and hands its text to `out`; never returns.
[[noreturn]] void RunCopy(int out, const sigset_t& mask, pid_t parent,
                          const std::function<std::optional<std::string>()>& work) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A parent gone before the line above would never send the signal.
  if (::getppid() != parent) ::_exit(1);
  // The programs it starts take signals as usual.
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  int status = 1;
  try {
    std::optional<std::string> text = work();
    if (text && WriteAll(out, *text) && WriteAll(out, std::string_view(&kEnd, 1))) status = 0;
  } catch (...) {
  }
  ::_exit(status);
}

// Reads what is there of `fd` into `out`; false at its end or on an error.
bool ReadSome(int fd, std::string& out) {
  char buffer[16384];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
}

// Takes every pending signal of `signals` off this process.
void Drain(int signals) {
  signalfd_siginfo info;
  while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
  }
}

}  // namespace

std::optional<std::string> RunBounded(std::chrono::milliseconds limit,
                                      const std::function<std::optional<std::string>()>& work) {
  Clock::time_point deadline = Clock::now() + limit;
  sigset_t stop = StopSignals();
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &stop, &previous);
  int signals = ::signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK);
  int pipe[2] = {-1, -1};
  pid_t pid = -1;
  if (signals >= 0 && ::pipe2(pipe, O_CLOEXEC) == 0) {
    pid_t parent = ::getpid();
    pid = ::fork();
    if (pid == 0) {
      ::close(pipe[0]);
      RunCopy(pipe[1], previous, parent, work);
    }
  }
  if (pipe[1] >= 0) ::close(pipe[1]);
  if (pid < 0) {
    if (pipe[0] >= 0) ::close(pipe[0]);
    if (signals >= 0) ::close(signals);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return std::nullopt;
  }
  // Both sides set the group, whichever runs first.
  ::setpgid(pid, pid);

  std::string output;
  bool ended = false;
  bool interrupted = false;
  while (!ended && !interrupted) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd watched[2] = {{pipe[0], POLLIN, 0}, {signals, POLLIN, 0}};
    int ready = ::poll(watched, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    if (watched[1].revents != 0) interrupted = true;
    if (watched[0].revents != 0 && !ReadSome(pipe[0], output)) ended = true;
  }
  ::close(pipe[0]);
  if (ended) {
    // Its status stays to be read below; the group is killed while it still
    // holds the number, so that no other process can have taken it.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
  } else {
    ::kill(pid, SIGKILL);
  }
  // Whatever of its group still runs: a hung child, or one left behind.
  ::kill(-pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A signal that stopped the work has done its job; one that came after
  // the work ended takes its usual effect below.
  if (interrupted) Drain(signals);
  ::close(signals);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (!ended || interrupted || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty() ||
      output.back() != kEnd) {
    return std::nullopt;
  }
  output.pop_back();
  return output;
}

}  // namespace zorvit::base
