#include "commands/helpers/service_info.h"

#include <vector>

#include "base/format.h"
#include "base/scope_guard.h"
#include "base/strings.h"
#include "base/url_encoding.h"
#include "base/uuid.h"
#include "cf/user_info.h"
#include "global/global.h"
#include "shell/interrupts.h"
#include "terminal/color.h"
#include "terminal/writer.h"

namespace zorvit::commands::helpers {
namespace {

constexpr const char* kUnableToGetInfo = "Unable to get info for service instance %s";

// Deletes a resource made for the call, with interruptions held, so neither
// this process nor the `cf` run is stopped half-way. True when it went.
bool deleteHeld(const std::string& path) {
  shell::HeldInterrupts held;
  return cf::Curl->Delete(path).ok();
}

// A leftover is not worth failing a command that has its answer, but the
// application may still be bound to the instance, holding its credentials:
// the user hears once, on standard error, what is left and how to remove it.
// `boundTo` names the instance the application is still bound to, if any.
void reportLeftover(const std::string& appName, const std::string& boundTo) {
  std::string what =
      boundTo.empty() ? appName
                      : base::Sprintf("%s, still bound to service instance %s,", appName, boundTo);
  terminal::Stderr().Write(base::Sprintf(
      "The temporary application %s could not be deleted: remove it with \"cf delete %s -f\"\n",
      what, appName));
}

void deleteAppNamed(const std::string& name) {
  shell::HeldInterrupts held;
  auto apps = cf::Curl->GetItems(
      base::Sprintf("%s/apps?q=name:%s", cf::CurrentUserInfo().SpaceURL, base::QueryEscape(name)));
  bool left = false;
  for (const cf::Item& app : apps.value_or(cf::ItemList{})) left |= !deleteHeld(app.URL);
  if (left) reportLeftover(name, "");
}

class serviceInfo : public ServiceInfoInterface {
 public:
  std::optional<json::Json> FetchFor(const cf::Item& instance) override {
    // An interruption must not leave the application and its binding behind:
    // they hold the instance's credentials.
    shell::DeferredInterrupts deferred;
    std::optional<json::Json> credentials = bindAndRead(instance);
    // A signal that came during the deletions ends the run now.
    shell::DeferredInterrupts::ThrowIfInterrupted();
    return credentials;
  }

  void PrintFor(const cf::Item& instance) override {
    global::UI->Say("Getting info for service instance %s",
                    terminal::EntityNameColor(instance.Name));
    std::optional<json::Json> credentials = FetchFor(instance);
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
  static std::optional<json::Json> bindAndRead(const cf::Item& instance) {
    std::string appName = base::Sprintf("zorvit-cli-%s", base::NewUUID());
    const std::string& spaceGUID = cf::CurrentUserInfo().SpaceGUID;
    base::Result<cf::Item> app = cf::Curl->PostItem(
        "/v2/apps",
        base::Sprintf("{\"name\":\"%s\",\"space_guid\":\"%s\",\"memory\": 1,\"instances\": 1}",
                      appName, spaceGUID));
    if (!app) {
      if (shell::DeferredInterrupts::Received() != 0) {
        // The app may have been made before cf was stopped: find it by its name.
        deleteAppNamed(appName);
        shell::DeferredInterrupts::ThrowIfInterrupted();
      }
      global::UI->Failed(kUnableToGetInfo, instance.Name);
    }
    // Deleted in the reverse order of making; the app's deletion takes a
    // binding left by a failed one along, so only a failed app deletion leaves anything.
    bool bindingLeft = false;
    base::ScopeGuard deleteApp([&, url = app->URL] {
      if (!deleteHeld(url)) reportLeftover(appName, bindingLeft ? instance.Name : "");
    });
    shell::DeferredInterrupts::ThrowIfInterrupted();

    auto [binding, error] = cf::Curl->PostResource(
        "/v2/service_bindings",
        base::Sprintf("{\"service_instance_guid\":\"%s\",\"app_guid\":\"%s\"}", instance.GUID,
                      app->GUID));
    if (!error.ok()) {
      shell::DeferredInterrupts::ThrowIfInterrupted();
      global::UI->Failed(kUnableToGetInfo, instance.Name);
    }
    base::ScopeGuard deleteBinding(
        [&, url = binding.Metadata.URL] { bindingLeft = !deleteHeld(url); });
    shell::DeferredInterrupts::ThrowIfInterrupted();

    const json::Json& credentials = binding.Entity.Credentials;
    if (credentials.is_null()) return std::nullopt;
    return credentials;
  }
};

}  // namespace

std::unique_ptr<ServiceInfoInterface> NewServiceInfo() {
  return std::make_unique<serviceInfo>();
}

base::ProcessValue<ServiceInfoInterface> ServiceInfo{&NewServiceInfo};

}  // namespace zorvit::commands::helpers
