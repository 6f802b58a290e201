#include "cf/curl.h"

#include <cmath>
#include <set>
#include <vector>

#include "base/files.h"
#include "base/format.h"
#include "base/strings.h"
#include "cf/cc_paths.h"
#include "cf/curl_answer.h"
#include "cf/curl_trace_note.h"
#include "global/global.h"
#include "json/record_decoder.h"
#include "trace/trace.h"

namespace zorvit::cf {
namespace {

using json::Json;

// Whether a number somewhere in `value` was beyond the range of a double: it
// reads as an infinity, which nothing that reads credentials can use.
bool HoldsInfinity(const Json& value) {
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

// The object at `key` of `decoder`'s value, read by a decoder of its own
// whose faults become the outer one's; `read` fills from it.
template <class Read>
void Nested(json::RecordDecoder& decoder, std::string_view key, Read read) {
  const Json* value = decoder.Find(key);
  if (value == nullptr) return;
  json::RecordDecoder inner(*value, base::Sprintf("%q", std::string(key)));
  read(inner);
  decoder.Fail(inner.Error());
}

// "errors": the first error's title and detail, and every detail.
void DecodeErrors(json::RecordDecoder& top, CurlResource& resource) {
  const Json* errors = top.Find("errors");
  if (errors == nullptr) return;
  if (!errors->is_array()) {
    top.Fail("errors", "array", *errors);
    return;
  }
  for (const Json& error : *errors) {
    json::RecordDecoder decoder(error, "an error");
    std::string title, detail;
    decoder.Text("title", title);
    decoder.Text("detail", detail);
    top.Fail(decoder.Error());
    if (resource.ErrorDetails.empty()) {
      // An error without a title still is one: the answer is no resource.
      resource.ErrorCode = title.empty() ? "CF-Error" : title;
      resource.ErrorDescription = detail;
    }
    resource.ErrorDetails.push_back(std::move(detail));
  }
}

// Fills `resource` from `value` as far as it decodes; the first fault, if any.
base::Status DecodeInto(const Json& value, CurlResource& resource) {
  json::RecordDecoder top(value, "a resource");
  DecodeErrors(top, resource);
  top.Text("guid", resource.GUID);
  top.Text("name", resource.Name);
  top.Text("state", resource.State);
  Nested(top, "links", [&](json::RecordDecoder& links) {
    Nested(links, "self", [&](json::RecordDecoder& self) {
      std::string href;
      self.Text("href", href);
      resource.URL = PathOfLink(href).value_or("");
    });
  });
  Nested(top, "relationships", [&](json::RecordDecoder& relationships) {
    Nested(relationships, "service_plan", [&](json::RecordDecoder& plan) {
      Nested(plan, "data",
             [&](json::RecordDecoder& data) { data.Text("guid", resource.ServicePlanGUID); });
    });
  });
  if (const Json* credentials = top.Find("credentials")) {
    if (!credentials->is_object()) {
      top.Fail("credentials", "object", *credentials);
    } else {
      resource.Credentials = *credentials;
      if (HoldsInfinity(*credentials)) {
        top.Fail(
            base::Error{"cannot decode \"credentials\": a number is beyond the range of a double"});
      }
    }
  }
  return top.Error();
}

base::Result<CurlResource> DecodeResource(const Json& value) {
  CurlResource resource;
  if (base::Status decoded = DecodeInto(value, resource); !decoded.ok()) {
    return base::Error{decoded.error()};
  }
  return resource;
}

// An error answer names errors and is no resource (a failed job is one).
bool IsErrorAnswer(const CurlResource& resource) {
  return !resource.ErrorCode.empty() && resource.GUID.empty();
}

base::Result<CurlResponse> DecodeResponse(const Json& value) {
  CurlResponse response;
  json::RecordDecoder top(value, "a list");
  CurlResource errors;
  DecodeErrors(top, errors);
  response.ErrorCode = errors.ErrorCode;
  response.ErrorDescription = errors.ErrorDescription;
  std::string next;
  Nested(top, "pagination", [&](json::RecordDecoder& pagination) {
    pagination.Integer("total_results", response.TotalResults);
    Nested(pagination, "next", [&](json::RecordDecoder& link) { link.Text("href", next); });
  });
  if (!next.empty()) {
    // A next page that is no v3 path cannot be followed: the list is not whole.
    auto path = PathOfLink(next);
    if (!path) top.Fail(base::Error{"the next page is no Cloud Controller v3 path"});
    response.NextURL = path.value_or("");
  }
  if (const Json* resources = top.Find("resources")) {
    if (!resources->is_array()) {
      top.Fail("resources", "array", *resources);
    } else {
      response.Resources.emplace();
      for (const Json& element : *resources) {
        auto resource = DecodeResource(element);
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
std::shared_ptr<shell::Shell> CfCurl(std::vector<std::string> args) {
  return global::Sh->SetEnv("CF_TRACE", "false")->Command("cf", args);
}

// The first JSON value `cf curl PATH` prints; nothing when the run fails or prints no JSON.
std::optional<Json> ReadJSON(const std::string& path) {
  trace::ChildNote note(CurlRequestNote("GET", path));
  Json value;
  if (!CfCurl({"curl", path})->Unmarshal(value).ok()) return std::nullopt;
  return value;
}

base::Error HttpStatusError(int status) {
  return base::Error{base::Sprintf("The Cloud Controller answered HTTP %d", status)};
}

// The answer of a write run with `cf curl -i`, decoded: the resource (as far
// as it decodes) and the first fault of the run, the answer or the Cloud
// Controller. A 202 names its job in Location; 202 and 204 carry no body.
std::pair<CurlResource, base::Status> WriteAnswer(const base::Result<std::string>& output) {
  if (!output) return {CurlResource{}, base::Error{output.error()}};
  std::optional<CurlAnswer> answer = ParseCurlAnswer(*output);
  if (!answer)
    return {CurlResource{}, base::Error{"The Cloud Controller's answer has no HTTP status"}};
  CurlResource resource;
  if (answer->Status == 202) {
    auto job = PathOfLink(answer->Location);
    if (!job) return {CurlResource{}, base::Error{"The Cloud Controller named no job to follow"}};
    resource.JobURL = std::move(*job);
  }
  if (base::TrimSpace(answer->Body).empty()) {
    if (answer->Status >= 200 && answer->Status < 300) return {std::move(resource), base::Ok()};
    return {std::move(resource), HttpStatusError(answer->Status)};
  }
  base::Result<Json> value = json::ParseOrError(answer->Body);
  if (!value) {
    // A refusal that is not JSON (a router's plain-text 404) says most by its status.
    if (answer->Status >= 300) return {CurlResource{}, HttpStatusError(answer->Status)};
    return {CurlResource{}, base::Error{value.error()}};
  }
  // What decoded before a fault is kept: the caller may still use it.
  if (base::Status decoded = DecodeInto(*value, resource); !decoded.ok()) {
    return {std::move(resource), decoded};
  }
  if (!resource.ErrorCode.empty()) {
    base::Status error = base::Error{resource.ErrorDescription};
    return {std::move(resource), std::move(error)};
  }
  if (answer->Status >= 300) return {std::move(resource), HttpStatusError(answer->Status)};
  return {std::move(resource), base::Ok()};
}

class CurlImpl : public CurlInterface {
 public:
  base::Result<CurlResource> Delete(const std::string& path) override {
    trace::ChildNote note(CurlRequestNote("DELETE", path));
    auto [resource, error] = WriteAnswer(CfCurl({"curl", "-i", path, "-X", "DELETE"})->Output());
    if (!error.ok()) return base::Error{error.error()};
    return std::move(resource);
  }

  std::optional<Item> GetItem(const std::string& path) override {
    auto resource = GetResource(path);
    if (!resource) return std::nullopt;
    return GetItemFromResource(*resource);
  }

  Item GetItemFromResource(const CurlResource& resource) override {
    return Item{resource.Name, resource.GUID, resource.URL};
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
    auto value = ReadJSON(path);
    if (!value) return std::nullopt;
    auto resource = DecodeResource(*value);
    if (!resource || IsErrorAnswer(*resource)) return std::nullopt;
    return std::move(*resource);
  }

  std::optional<std::vector<CurlResource>> GetResources(const std::string& path) override {
    std::optional<std::vector<CurlResource>> all;
    std::set<std::string> seen;
    for (std::string page = path; !page.empty();) {
      // A page that comes round again would never end the list.
      if (!seen.insert(page).second) return std::nullopt;
      auto value = ReadJSON(page);
      if (!value) return std::nullopt;
      auto response = DecodeResponse(*value);
      if (!response || !response->ErrorCode.empty()) return std::nullopt;
      if (response->Resources) {
        if (!all) {
          all = std::move(response->Resources);
        } else {
          for (auto& resource : *response->Resources) all->push_back(std::move(resource));
        }
      } else if (!response->NextURL.empty()) {
        return std::nullopt;  // a page without resources that names another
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
    trace::ChildNote note(CurlRequestNote("POST", path, &body));
    return WriteAnswer(
        CfCurl({"curl", "-i", path, "-X", "POST", "-d", "@" + bodyFile.path()})->Output());
  }
};

std::unique_ptr<CurlInterface> NewCurl() {
  return std::make_unique<CurlImpl>();
}

}  // namespace

base::ProcessValue<CurlInterface> Curl{&NewCurl};

}  // namespace zorvit::cf
