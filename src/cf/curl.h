#pragma once
// Reads, creates and deletes Cloud Controller (v2) resources by running
// `cf curl` through the shell runner; never opens a connection itself.
//
// Read operations give nothing when the call failed, so an absent list (the
// call failed) stays distinct from an empty one (nothing there): only a
// present list is worth caching.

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
  std::string URL;

  bool operator==(const Item&) const = default;
};

using ItemList = std::vector<Item>;

struct CurlMetadata {
  std::string GUID;
  std::string URL;
};

struct CurlEntity {
  std::string Name;
  std::string Label;
  // Any JSON values; null when the resource has none.
  json::Json Credentials;
  std::string ServiceURL;
  std::string ServicePlanURL;
};

// One resource as the Cloud Controller returns it.
struct CurlResource {
  std::string ErrorCode;
  std::string ErrorDescription;
  CurlMetadata Metadata;
  CurlEntity Entity;
};

// A list response.
struct CurlResponse {
  std::string ErrorCode;
  std::string ErrorDescription;
  std::int64_t TotalResults = 0;
  // The path of the next page; empty on the last one.
  std::string NextURL;
  // Absent when "resources" is missing or null.
  std::optional<std::vector<CurlResource>> Resources;
};

class CurlInterface {
 public:
  virtual ~CurlInterface() = default;

  // Runs `cf curl PATH -X DELETE`; the error of a failed run, else none (the body is not read).
  virtual base::Status Delete(const std::string& path) = 0;
  // The item of the resource at `path`; nothing when the call or its decoding failed.
  virtual std::optional<Item> GetItem(const std::string& path) = 0;
  // Name (or label when the name is empty), GUID and URL of `resource`.
  virtual Item GetItemFromResource(const CurlResource& resource) = 0;
  // The items of the list at `path`, in order; nothing when the call failed.
  virtual std::optional<ItemList> GetItems(const std::string& path) = 0;
  // The resource at `path`; nothing when the call failed or answered an error.
  virtual std::optional<CurlResource> GetResource(const std::string& path) = 0;
  // The resources of the list at `path`, every page of it in order (a list
  // answer names its next page in "next_url"); nothing when any page fails.
  virtual std::optional<std::vector<CurlResource>> GetResources(const std::string& path) = 0;
  // POSTs `body`; the new item, or the run's, decoder's or Cloud Controller's error.
  virtual base::Result<Item> PostItem(const std::string& path, const std::string& body) = 0;
  // POSTs `body`; the resource as decoded so far, and an error as for PostItem.
  virtual std::pair<CurlResource, base::Status> PostResource(const std::string& path,
                                                             const std::string& body) = 0;
};

// The one query client of the process.
extern base::ProcessValue<CurlInterface> Curl;

}  // namespace zorvit::cf
