#include <string>

#include "base/exit.h"
#include "base/format.h"
#include "cf/jobs.h"
#include "commands/createservice/steps.h"
#include "global/global.h"
#include "shell/interrupts.h"
#include "terminal/color.h"

namespace zorvit::commands::createservice {
namespace {

using terminal::EntityNameColor;

std::string FollowUp(const std::string& name) {
  return base::Sprintf("follow it up with %q", "cf service " + name);
}

// The progress line: a dot a poll, on a terminal only.
class Progress {
 public:
  explicit Progress(const std::string& name) : shown_(terminal::TerminalSupportsColors()) {
    if (!shown_) return;
    global::UI->GetWriter().Write(
        base::Sprintf("Waiting for service instance %s to be created", EntityNameColor(name)));
    global::UI->GetWriter().Flush();
  }
  ~Progress() { End(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Poll() {
    if (!shown_) return;
    global::UI->GetWriter().Write(".");
    global::UI->GetWriter().Flush();
  }
  // Ends the line, so that what follows starts on one of its own.
  void End() {
    if (!shown_) return;
    shown_ = false;
    global::UI->GetWriter().Write("\n");
  }

 private:
  bool shown_;
};

}  // namespace

void WaitForCreation(const std::string& name, const std::string& jobPath) {
  cf::JobOutcome outcome;
  int signal = 0;
  {
    // Ctrl-C stops the waiting, not the creation: the platform goes on with it.
    shell::DeferredInterrupts deferred;
    Progress progress(name);
    outcome = cf::Jobs->Wait(jobPath, {.limit = std::chrono::minutes(30),
                                       .stopOnInterrupt = true,
                                       .onPoll = [&progress] { progress.Poll(); }});
    progress.End();
    signal = shell::DeferredInterrupts::Received();
  }
  switch (outcome.end) {
    case cf::JobEnd::kComplete:
      if (signal == 0) return;
      // Done as the user asked to stop: the steps after the creation are not run.
      global::UI->Say(
          "Stopped: service instance %s has been created; the steps after it did not run",
          EntityNameColor(name));
      break;
    case cf::JobEnd::kFailed:
      global::UI->Failed("%s", outcome.detail);
    case cf::JobEnd::kGaveUp:
      global::UI->Failed("Service instance %s is still being created after 30 minutes: %s",
                         EntityNameColor(name), FollowUp(name));
    case cf::JobEnd::kUnreadable:
      global::UI->Failed("%s: %s", outcome.detail, FollowUp(name));
    case cf::JobEnd::kInterrupted:
      global::UI->Say(
          "Stopped waiting: service instance %s is still being created in the platform; %s",
          EntityNameColor(name), FollowUp(name));
      break;
  }
  throw base::ExitRequest(128 + signal);
}

}  // namespace zorvit::commands::createservice
