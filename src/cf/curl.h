#pragma once
// Reads, creates and deletes Cloud Controller (v3) resources by running
// `cf curl` through the shell runner; never opens a connection itself.
//
// Read operations give nothing when the call failed, so an absent list (the
// call failed) stays distinct from an empty one (nothing there): only a
// present list is worth caching. An answer that is not JSON (a router's
// plain-text 404, an HTML page) is a failed call like any other.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/process_value.h"
#include "base/result.h"
#include "json/json.h"

namespace zorvit::cf {

// A named Cloud Controller entity: the currency of lookups and cache files.
struct Item {
  std::string Name;
  std::string GUID;
  // The entity's own path. Lists cached by earlier versions hold v2 paths
  // here, so requests are always built from the GUID, never from this.
  std::string URL;

  bool operator==(const Item&) const = default;
};

using ItemList = std::vector<Item>;

// One resource as the Cloud Controller answers it, or the error it answered
// instead ({"errors": [{"code", "title", "detail"}]}).
struct CurlResource {
  // The first error's title ("CF-ResourceNotFound") and detail; a failed
  // job carries its errors the same way.
  std::string ErrorCode;
  std::string ErrorDescription;
  // Every error's detail, in order.
  std::vector<std::string> ErrorDetails;
  std::string GUID;
  std::string Name;
  // The path of "links.self.href", without scheme and host.
  std::string URL;
  // A service instance's plan ("relationships.service_plan.data.guid").
  std::string ServicePlanGUID;
  // A job's state: PROCESSING, POLLING, COMPLETE or FAILED.
  std::string State;
  // A binding's credentials (its details' "credentials"); null when none.
  json::Json Credentials;
  // The job a write goes on in: the path of a 202 answer's Location header;
  // empty when the write is done.
  std::string JobURL;
};

// A list answer, one page of it.
struct CurlResponse {
  std::string ErrorCode;
  std::string ErrorDescription;
  std::int64_t TotalResults = 0;
  // The path of the next page ("pagination.next.href"); empty on the last one.
  std::string NextURL;
  // Absent when "resources" is missing or null.
  std::optional<std::vector<CurlResource>> Resources;
};

class CurlInterface {
 public:
  virtual ~CurlInterface() = default;

  // Runs `cf curl -i PATH -X DELETE`; the answer (its JobURL set when the
  // deletion goes on in a job), or the run's, decoder's or Cloud Controller's error.
  virtual base::Result<CurlResource> Delete(const std::string& path) = 0;
  // The item of the resource at `path`; nothing when the call or its decoding failed.
  virtual std::optional<Item> GetItem(const std::string& path) = 0;
  // Name, GUID and URL of `resource`.
  virtual Item GetItemFromResource(const CurlResource& resource) = 0;
  // The items of the list at `path`, in order; nothing when the call failed.
  virtual std::optional<ItemList> GetItems(const std::string& path) = 0;
  // The resource at `path`; nothing when the call failed or answered an
  // error (a failed job is a resource: it has a GUID).
  virtual std::optional<CurlResource> GetResource(const std::string& path) = 0;
  // The resources of the list at `path`, every page of it in order (a page
  // names the next in "pagination.next.href"); nothing when any page fails,
  // or a next page is no v3 path or comes round again.
  virtual std::optional<std::vector<CurlResource>> GetResources(const std::string& path) = 0;
  // POSTs `body`; the new item, or the run's, decoder's or Cloud Controller's error.
  virtual base::Result<Item> PostItem(const std::string& path, const std::string& body) = 0;
  // POSTs `body`; the resource as decoded so far (its JobURL set when the
  // creation goes on in a job), and an error as for PostItem.
  virtual std::pair<CurlResource, base::Status> PostResource(const std::string& path,
                                                             const std::string& body) = 0;
};

// The one query client of the process.
extern base::ProcessValue<CurlInterface> Curl;

}  // namespace zorvit::cf
