#include "cf/curl.h"

#include <cmath>
#include <set>
#include <vector>

#include "base/files.h"
#include "global/global.h"
#include "json/record_decoder.h"
#include "trace/redact.h"
#include "trace/trace.h"

namespace zorvit::cf {
namespace {

using json::Json;

// Whether a number somewhere in `value` was beyond the range of a double: it
// reads as an infinity, which nothing that reads credentials can use.
bool holdsInfinity(const Json& value) {
  std::vector<const Json*> pending{&value};  // no recursion: values nest deep
  while (!pending.empty()) {
    const Json* next = pending.back();
    pending.pop_back();
    if (next->is_number_float() && !std::isfinite(next->get<double>())) return true;
    if (next->is_structured()) {
      for (const Json& element : *next) pending.push_back(&element);
    }
  }
  return false;
}

// Fills `resource` from `value` as far as it decodes; the first fault, if any.
base::Status decodeInto(const Json& value, CurlResource& resource) {
  json::RecordDecoder top(value, "a resource");
  top.Text("error_code", resource.ErrorCode);
  top.Text("description", resource.ErrorDescription);
  if (const Json* metadata = top.Find("metadata")) {
    json::RecordDecoder decoder(*metadata, "\"metadata\"");
    decoder.Text("guid", resource.Metadata.GUID);
    decoder.Text("url", resource.Metadata.URL);
    top.Fail(decoder.Error());
  }
  if (const Json* entity = top.Find("entity")) {
    json::RecordDecoder decoder(*entity, "\"entity\"");
    decoder.Text("name", resource.Entity.Name);
    decoder.Text("label", resource.Entity.Label);
    decoder.Text("service_url", resource.Entity.ServiceURL);
    decoder.Text("service_plan_url", resource.Entity.ServicePlanURL);
    if (const Json* credentials = decoder.Find("credentials")) {
      if (credentials->is_object()) {
        resource.Entity.Credentials = *credentials;
        if (holdsInfinity(*credentials)) {
          decoder.Fail(base::Error{
              "cannot decode \"credentials\": a number is beyond the range of a double"});
        }
      } else {
        decoder.Fail("credentials", "object", *credentials);
      }
    }
    top.Fail(decoder.Error());
  }
  return top.Error();
}

base::Result<CurlResource> decodeResource(const Json& value) {
  CurlResource resource;
  if (base::Status decoded = decodeInto(value, resource); !decoded.ok()) {
    return base::Error{decoded.error()};
  }
  return resource;
}

base::Result<CurlResponse> decodeResponse(const Json& value) {
  CurlResponse response;
  json::RecordDecoder top(value, "a list");
  top.Text("error_code", response.ErrorCode);
  top.Text("description", response.ErrorDescription);
  top.Integer("total_results", response.TotalResults);
  // Anything but a text ends the paging; it does not spoil the page.
  response.NextURL = json::String(value, "next_url");
  if (const Json* resources = top.Find("resources")) {
    if (!resources->is_array()) {
      top.Fail("resources", "array", *resources);
    } else {
      response.Resources.emplace();
      for (const Json& element : *resources) {
        auto resource = decodeResource(element);
        if (!resource) {
          top.Fail(base::Error{resource.error()});
          break;
        }
        response.Resources->push_back(std::move(*resource));
      }
    }
  }
  if (!top.Error().ok()) return base::Error{top.Error().error()};
  return response;
}

// A prepared `cf curl` run; CF_TRACE off so that only the body reaches standard output.
std::shared_ptr<shell::Shell> cfCurl(std::vector<std::string> args) {
  return global::Sh->SetEnv("CF_TRACE", "false")->Command("cf", args);
}

// Tells the trace entry of the `cf curl` run made while it lives which
// request it sends: the command line shows the body's file, not its content.
trace::Note requestNote(const std::string& method, const std::string& path,
                        const std::string* body = nullptr) {
  if (!trace::On()) return {};
  trace::Note note{.line = "request: " + method + " " + trace::RedactUrl(path)};
  if (body) {
    note.bodyLabel = "request body";
    note.body = *body;
  }
  return note;
}

// The first JSON value `cf curl PATH` prints; nothing when the run fails or prints no JSON.
std::optional<Json> readJSON(const std::string& path) {
  trace::ChildNote note(requestNote("GET", path));
  Json value;
  if (!cfCurl({"curl", path})->Unmarshal(value).ok()) return std::nullopt;
  return value;
}

class CurlImpl : public CurlInterface {
 public:
  base::Status Delete(const std::string& path) override {
    trace::ChildNote note(requestNote("DELETE", path));
    auto output = cfCurl({"curl", path, "-X", "DELETE"})->Output();
    if (!output) return base::Error{output.error()};
    return std::nullopt;
  }

  std::optional<Item> GetItem(const std::string& path) override {
    auto resource = GetResource(path);
    if (!resource) return std::nullopt;
    return GetItemFromResource(*resource);
  }

  Item GetItemFromResource(const CurlResource& resource) override {
    return Item{resource.Entity.Name.empty() ? resource.Entity.Label : resource.Entity.Name,
                resource.Metadata.GUID, resource.Metadata.URL};
  }

  std::optional<ItemList> GetItems(const std::string& path) override {
    auto resources = GetResources(path);
    if (!resources) return std::nullopt;
    ItemList items;
    items.reserve(resources->size());
    for (const auto& resource : *resources) items.push_back(GetItemFromResource(resource));
    return items;
  }

  std::optional<CurlResource> GetResource(const std::string& path) override {
    auto value = readJSON(path);
    if (!value) return std::nullopt;
    auto resource = decodeResource(*value);
    if (!resource || !resource->ErrorCode.empty()) return std::nullopt;
    return std::move(*resource);
  }

  std::optional<std::vector<CurlResource>> GetResources(const std::string& path) override {
    std::optional<std::vector<CurlResource>> all;
    std::set<std::string> seen;
    // The Cloud Controller answers a list a page at a time (50 by default).
    for (std::string page = path; !page.empty() && seen.insert(page).second;) {
      auto value = readJSON(page);
      if (!value) return std::nullopt;
      auto response = decodeResponse(*value);
      if (!response || !response->ErrorCode.empty()) return std::nullopt;
      if (response->Resources) {
        if (!all) {
          all = std::move(response->Resources);
        } else {
          for (auto& resource : *response->Resources) all->push_back(std::move(resource));
        }
      }
      page = std::move(response->NextURL);
    }
    return all;
  }

  base::Result<Item> PostItem(const std::string& path, const std::string& body) override {
    auto [resource, error] = PostResource(path, body);
    if (!error.ok()) return base::Error{error.error()};
    return GetItemFromResource(resource);
  }

  std::pair<CurlResource, base::Status> PostResource(const std::string& path,
                                                     const std::string& body) override {
    // The body goes through a file, never the command line: bodies can carry
    // secrets, and every local user can read a process's arguments.
    base::TemporaryFile bodyFile(body);
    if (!bodyFile.status().ok()) return {CurlResource{}, bodyFile.status()};
    trace::ChildNote note(requestNote("POST", path, &body));
    auto output = cfCurl({"curl", path, "-X", "POST", "-d", "@" + bodyFile.path()})->Output();
    if (!output) return {CurlResource{}, base::Error{output.error()}};
    base::Result<Json> value = json::ParseOrError(*output);
    if (!value) return {CurlResource{}, base::Error{value.error()}};
    CurlResource resource;
    // What decoded before a fault is kept: the caller may still use it.
    if (base::Status decoded = decodeInto(*value, resource); !decoded.ok()) {
      return {std::move(resource), decoded};
    }
    if (!resource.ErrorCode.empty()) {
      base::Status error = base::Error{resource.ErrorDescription};
      return {std::move(resource), std::move(error)};
    }
    return {std::move(resource), std::nullopt};
  }
};

std::unique_ptr<CurlInterface> newCurl() {
  return std::make_unique<CurlImpl>();
}

}  // namespace

base::ProcessValue<CurlInterface> Curl{&newCurl};

}  // namespace zorvit::cf
