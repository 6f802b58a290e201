#include "shell/pipeline.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "base/format.h"
#include "base/strings.h"
#include "terminal/writer.h"

namespace zorvit::shell {
namespace {

// Owns a file descriptor; closes it when it goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Blocks SIGPIPE while the input of a child is fed, so that a child that
// stops reading gives EPIPE instead of killing this process; a SIGPIPE raised
// meanwhile is consumed before the old mask returns.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  }
  ~SigpipeBlock() {
    sigset_t pending;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) &&
        !sigismember(&previous_, SIGPIPE)) {
      timespec now{};
      sigtimedwait(&pipe_, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
};

base::Error SystemError(std::string_view what, int error) {
  return base::Error{base::Sprintf("%s: %s", what, std::strerror(error))};
}

// Moves `fd` above the standard streams, so that placing it on 0, 1 or 2 in a
// child never finds it already there (with its close-on-exec flag still set).
int AboveStdio(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(fd);
  return moved;
}

base::Status MakePipe(Fd& read, Fd& write) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return SystemError("pipe", errno);
  read = Fd(AboveStdio(fds[0]));
  write = Fd(AboveStdio(fds[1]));
  if (!read || !write) return SystemError("pipe", errno);
  return base::Ok();
}

std::string PathOf(const std::vector<std::string>& env) {
  std::string path;
  for (const std::string& entry : env) {
    if (base::StartsWith(entry, "PATH=")) path = entry.substr(5);
  }
  return path;
}

// The texts as a null-terminated array for posix_spawn; valid while `texts` lives.
std::vector<char*> CStrings(const std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (const std::string& text : texts) out.push_back(const_cast<char*>(text.c_str()));
  out.push_back(nullptr);
  return out;
}

// Starts one program with `in` and `out` as its standard input and output.
base::Status Spawn(const CommandSpec& command, const std::string& executable, int in, int out,
                   pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (in != STDIN_FILENO) posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
  if (out != STDOUT_FILENO) posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  if (!command.dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, command.dir.c_str());
  std::vector<std::string> arguments{command.program};
  arguments.insert(arguments.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv = CStrings(arguments);
  std::vector<char*> envp = CStrings(command.env);
  // What this process has said so far comes before anything the child says.
  terminal::FlushStdout();
  int error = ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return SystemError("fork/exec " + executable, error);
  return base::Ok();
}

// Waits for `pid` (through interruptions) and describes how it ended.
base::Status Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return SystemError("wait", errno);
  }
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return base::Ok();
    return base::Error{base::Sprintf("exit status %d", WEXITSTATUS(status))};
  }
  if (WIFSIGNALED(status))
    return base::Error{base::Sprintf("signal: %s", ::strsignal(WTERMSIG(status)))};
  return base::Error{"the program ended in an unknown way"};
}

// Feeds `text` into `writer` while collecting `reader` into `capture`, so that
// neither a full input pipe nor a full output pipe can stall the pipeline.
// Both descriptors are closed on return.
void Transfer(Fd& writer, std::string_view text, Fd& reader, std::string* capture) {
  if (text.empty()) writer.reset();
  if (writer) ::fcntl(writer.get(), F_SETFL, ::fcntl(writer.get(), F_GETFL) | O_NONBLOCK);
  SigpipeBlock block;
  char buffer[16384];
  while (writer || reader) {
    pollfd watched[2];
    nfds_t count = 0;
    if (writer) watched[count++] = {writer.get(), POLLOUT, 0};
    if (reader) watched[count++] = {reader.get(), POLLIN, 0};
    if (::poll(watched, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (watched[i].revents == 0) continue;
      if (writer && watched[i].fd == writer.get()) {
        ssize_t written = ::write(writer.get(), text.data(), text.size());
        if (written > 0) {
          text.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
          text = {};  // the child stopped reading
        }
        if (text.empty()) writer.reset();
      } else if (reader && watched[i].fd == reader.get()) {
        ssize_t got = ::read(reader.get(), buffer, sizeof buffer);
        if (got > 0) {
          capture->append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
          reader.reset();
        }
      }
    }
  }
  writer.reset();
  reader.reset();
}

}  // namespace

std::optional<std::string> FindProgram(std::string_view program, std::string_view path) {
  if (program.find('/') != std::string_view::npos) return std::string(program);
  if (program.empty()) return std::nullopt;
  for (const std::string& dir : base::Split(path, ":")) {
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + "/" + std::string(program);
    struct stat info;
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111))
      return candidate;
  }
  return std::nullopt;
}

PipelineOutcome RunPipeline(const std::vector<CommandSpec>& commands, const PipelineInput& input,
                            std::string* capture) {
  // Every program is looked up before any starts, so a missing one leaves
  // nothing running.
  std::vector<std::string> executables;
  for (const CommandSpec& command : commands) {
    std::optional<std::string> found = FindProgram(command.program, PathOf(command.env));
    if (!found) {
      return {.status = base::Error{base::Sprintf("exec: %q: executable file not found in $PATH",
                                                  command.program)},
              .missingProgram = command.program};
    }
    executables.push_back(*found);
  }

  Fd previousRead;  // what the next program reads; held here only until it starts
  Fd inputWrite;
  int in = STDIN_FILENO;
  if (input.kind == PipelineInput::Kind::kEmpty) {
    previousRead = Fd(AboveStdio(::open("/dev/null", O_RDONLY | O_CLOEXEC)));
    if (!previousRead) return {.status = SystemError("open /dev/null", errno)};
    in = previousRead.get();
  } else if (input.kind == PipelineInput::Kind::kText) {
    if (base::Status made = MakePipe(previousRead, inputWrite); !made.ok()) return {.status = made};
    in = previousRead.get();
  }
  Fd captureRead, captureWrite;
  if (capture) {
    if (base::Status made = MakePipe(captureRead, captureWrite); !made.ok())
      return {.status = made};
  }

  std::vector<pid_t> started;
  base::Status startError;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    bool last = i + 1 == commands.size();
    Fd nextRead, nextWrite;  // the pipe to the next program
    int out = STDOUT_FILENO;
    if (!last) {
      if (startError = MakePipe(nextRead, nextWrite); !startError.ok()) break;
      out = nextWrite.get();
    } else if (capture) {
      out = captureWrite.get();
    }
    pid_t pid = 0;
    if (startError = Spawn(commands[i], executables[i], in, out, pid); !startError.ok()) break;
    started.push_back(pid);
    // The child holds its own copies; ours would keep the pipes open.
    previousRead = std::move(nextRead);
    in = previousRead.get();
  }
  previousRead.reset();
  captureWrite.reset();

  if (!startError.ok()) {
    // The programs already started see their pipes close; wait for them all.
    inputWrite.reset();
    captureRead.reset();
    for (pid_t pid : started) (void)Wait(pid);
    return {.status = startError};
  }

  Transfer(inputWrite, input.text, captureRead, capture);
  base::Status result;
  for (pid_t pid : started) result = Wait(pid);
  return {.status = result};
}

}  // namespace zorvit::shell
