#include "commands/helpers/service_info.h"

#include <chrono>
#include <thread>
#include <vector>

#include "base/format.h"
#include "base/scope_guard.h"
#include "base/strings.h"
#include "base/uuid.h"
#include "cf/cc_paths.h"
#include "cf/jobs.h"
#include "cf/user_info.h"
#include "global/global.h"
#include "shell/interrupts.h"
#include "terminal/color.h"
#include "terminal/writer.h"

namespace zorvit::commands::helpers {
namespace {

constexpr const char* kUnableToGetInfo = "Unable to get info for service instance %s";

// How long a clean-up waits for the Cloud Controller to finish a deletion
// (or the binding it must delete to be made) with interruptions held.
constexpr auto kCleanUpLimit = std::chrono::minutes(2);
// Between two tries of a deletion the platform refused.
constexpr auto kRetryPause = std::chrono::seconds(2);

// Waits, with interruptions held, for the job at `path` to end; how it ended.
cf::JobEnd WaitHeld(const std::string& path) {
  shell::HeldInterrupts held;
  return cf::Jobs->Wait(path, {.limit = kCleanUpLimit, .stopOnInterrupt = false, .onPoll = {}}).end;
}

// Whether a job ended, successfully or not: what it made can then be deleted.
bool Ended(cf::JobEnd end) {
  return end == cf::JobEnd::kComplete || end == cf::JobEnd::kFailed;
}

// Deletes a resource made for the call, with interruptions held, so neither
// this process nor the `cf` run is stopped half-way; a deletion that goes on
// in a job is waited for. A refused deletion is tried again for `retryFor`
// (the platform will not delete a binding whose creation is still going on).
// True when it went.
bool DeleteHeld(const std::string& path,
                std::chrono::steady_clock::duration retryFor = std::chrono::seconds(0)) {
  shell::HeldInterrupts held;
  const auto until = std::chrono::steady_clock::now() + retryFor;
  while (true) {
    base::Result<cf::CurlResource> answer = cf::Curl->Delete(path);
    if (answer) return answer->JobURL.empty() || WaitHeld(answer->JobURL) == cf::JobEnd::kComplete;
    if (std::chrono::steady_clock::now() + kRetryPause >= until) return false;
    std::this_thread::sleep_for(kRetryPause);
  }
}

// A leftover is not worth failing a command that has its answer, but the
// application may still be bound to the instance, holding its credentials:
// the user hears once, on standard error, what is left and how to remove it.
// `boundTo` names the instance the application is still bound to, if any.
void ReportLeftover(const std::string& appName, const std::string& boundTo) {
  std::string what =
      boundTo.empty() ? appName
                      : base::Sprintf("%s, still bound to service instance %s,", appName, boundTo);
  terminal::Stderr().Write(base::Sprintf(
      "The temporary application %s could not be deleted: remove it with \"cf delete %s -f\"\n",
      what, appName));
}

void DeleteAppNamed(const std::string& name) {
  shell::HeldInterrupts held;
  auto apps = cf::Curl->GetItems(
      cf::ListPath("apps", {{"names", name}, {"space_guids", cf::CurrentUserInfo().SpaceGUID}}));
  bool left = false;
  for (const cf::Item& app : apps.value_or(cf::ItemList{})) {
    left |= !DeleteHeld(cf::ResourcePath("apps", app.GUID));
  }
  if (left) ReportLeftover(name, "");
}

// Deletes what a binding request whose answer was lost (a Ctrl-C, a cf that
// failed) may have made; false when something may be left.
bool DeleteStrayBindings(const std::string& appGUID, const std::string& instanceGUID) {
  shell::HeldInterrupts held;
  auto bindings = cf::Curl->GetItems(
      cf::ListPath("service_credential_bindings",
                   {{"app_guids", appGUID}, {"service_instance_guids", instanceGUID}}));
  if (!bindings) return false;
  bool deleted = true;
  for (const cf::Item& binding : *bindings) {
    deleted &=
        DeleteHeld(cf::ResourcePath("service_credential_bindings", binding.GUID), kCleanUpLimit);
  }
  return deleted;
}

// The GUID of the binding of `appGUID` to `instanceGUID`, made a moment ago
// by a creation that goes on in a job; empty when it cannot be found.
std::string BindingGUIDOf(const std::string& appGUID, const std::string& instanceGUID) {
  auto bindings = cf::Curl->GetItems(
      cf::ListPath("service_credential_bindings",
                   {{"app_guids", appGUID}, {"service_instance_guids", instanceGUID}}));
  if (!bindings || bindings->empty()) return "";
  return bindings->front().GUID;
}

class serviceInfo : public ServiceInfoInterface {
 public:
  std::optional<json::Json> FetchFor(const cf::Item& instance) override {
    // An interruption must not leave the application and its binding behind:
    // they hold the instance's credentials.
    shell::DeferredInterrupts deferred;
    std::optional<json::Json> credentials = BindAndRead(instance);
    // A signal that came during the deletions ends the run now.
    shell::DeferredInterrupts::ThrowIfInterrupted();
    return credentials;
  }

  void PrintFor(const cf::Item& instance) override {
    global::UI->Say("Getting info for service instance %s",
                    terminal::EntityNameColor(instance.Name));
    PrintCredentials(FetchFor(instance));
  }

  void PrintFetched(const cf::Item& instance,
                    const std::optional<json::Json>& credentials) override {
    global::UI->Say("Getting info for service instance %s",
                    terminal::EntityNameColor(instance.Name));
    PrintCredentials(credentials);
  }

  static void PrintCredentials(const std::optional<json::Json>& credentials) {
    // Said as it stands: a "%" in the credentials is no format directive.
    global::UI->Say(credentials ? json::EncodeIndent(json::WithRealNumbers(*credentials), "  ")
                                : std::string("null"));
  }

  std::optional<json::Json> ResolveJSONPath(const json::Json& data,
                                            const std::string& path) override {
    const json::Json* current = &data;
    for (const std::string& key : base::Split(path, "/")) {
      if (!current->is_object()) return std::nullopt;
      auto member = current->find(key);
      if (member == current->end()) return std::nullopt;
      current = &*member;
    }
    if (current->is_null()) return std::nullopt;
    return *current;
  }

 private:
  static std::optional<json::Json> BindAndRead(const cf::Item& instance) {
    std::string appName = base::Sprintf("zorvit-cli-%s", base::NewUUID());
    const std::string& spaceGUID = cf::CurrentUserInfo().SpaceGUID;
    base::Result<cf::Item> app = cf::Curl->PostItem(
        "/v3/apps",
        base::Sprintf(R"({"name":"%s","relationships":{"space":{"data":{"guid":"%s"}}}})", appName,
                      json::EscapeStringContent(spaceGUID)));
    if (!app) {
      if (shell::DeferredInterrupts::Received() != 0) {
        // The app may have been made before cf was stopped: find it by its name.
        DeleteAppNamed(appName);
        shell::DeferredInterrupts::ThrowIfInterrupted();
      }
      global::UI->Failed(kUnableToGetInfo, instance.Name);
    }
    // Deleted in the reverse order of making; the app's deletion takes a
    // binding left by a failed deletion along, so only a failed app deletion leaves anything.
    bool bindingLeft = false;
    base::ScopeGuard deleteApp([&, path = cf::ResourcePath("apps", app->GUID)] {
      if (!DeleteHeld(path)) ReportLeftover(appName, bindingLeft ? instance.Name : "");
    });
    shell::DeferredInterrupts::ThrowIfInterrupted();

    auto [binding, error] = cf::Curl->PostResource(
        "/v3/service_credential_bindings",
        base::Sprintf(R"({"type":"app","relationships":{"service_instance":{"data":{"guid":"%s"}},)"
                      R"("app":{"data":{"guid":"%s"}}}})",
                      json::EscapeStringContent(instance.GUID),
                      json::EscapeStringContent(app->GUID)));
    if (!error.ok()) {
      // The binding goes before the app: the platform does not delete an app
      // while one of its bindings is still being made.
      if (!DeleteStrayBindings(app->GUID, instance.GUID)) bindingLeft = true;
      shell::DeferredInterrupts::ThrowIfInterrupted();
      global::UI->Failed(kUnableToGetInfo, instance.Name);
    }
    std::string bindingGUID = binding.GUID;
    std::string creationJob = binding.JobURL;
    if (bindingGUID.empty() && !creationJob.empty()) {
      bindingGUID = BindingGUIDOf(app->GUID, instance.GUID);
    }
    // A binding still being made cannot be deleted: its creation ends first.
    base::ScopeGuard deleteBinding([&] {
      if (!creationJob.empty() && !Ended(WaitHeld(creationJob))) bindingLeft = true;
      if (bindingGUID.empty()) {
        bindingLeft = true;
      } else if (!bindingLeft) {
        bindingLeft = !DeleteHeld(cf::ResourcePath("service_credential_bindings", bindingGUID));
      }
    });
    shell::DeferredInterrupts::ThrowIfInterrupted();

    if (!creationJob.empty()) {
      cf::JobOutcome outcome = cf::Jobs->Wait(creationJob, {});
      shell::DeferredInterrupts::ThrowIfInterrupted();
      // Ended either way, the binding can be deleted at once.
      if (Ended(outcome.end)) creationJob.clear();
      if (outcome.end != cf::JobEnd::kComplete) global::UI->Failed(kUnableToGetInfo, instance.Name);
    }
    if (bindingGUID.empty()) global::UI->Failed(kUnableToGetInfo, instance.Name);
    std::optional<cf::CurlResource> details = cf::Curl->GetResource(
        cf::ResourcePath("service_credential_bindings", bindingGUID) + "/details");
    shell::DeferredInterrupts::ThrowIfInterrupted();
    if (!details) global::UI->Failed(kUnableToGetInfo, instance.Name);
    if (details->Credentials.is_null()) return std::nullopt;
    return std::move(details->Credentials);
  }
};

}  // namespace

std::unique_ptr<ServiceInfoInterface> NewServiceInfo() {
  return std::make_unique<serviceInfo>();
}

base::ProcessValue<ServiceInfoInterface> ServiceInfo{&NewServiceInfo};

}  // namespace zorvit::commands::helpers
