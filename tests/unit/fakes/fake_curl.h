#pragma once
// A Cloud Controller query client over a table of v3 answers: a list path
// answers its resources (GetItems and GetResources alike, as the Cloud
// Controller has one answer a path) and a resource path its resource. Every
// path read is recorded in `asked`; a read nobody expected, and any write,
// fails the test (a test that expects writes derives and overrides them).
// Install it with
//   base::ScopedReplace<cf::CurlInterface> curl(cf::Curl, std::make_unique<FakeCurl>());

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "cf/curl.h"

namespace zorvit::fakes {

class FakeCurl : public cf::CurlInterface {
 public:
  // List path to its resources, every page joined; nothing stands for a
  // failed call.
  std::map<std::string, std::optional<std::vector<cf::CurlResource>>> lists;
  // Resource path to the resource; nothing stands for a failed call or an
  // error answer.
  std::map<std::string, std::optional<cf::CurlResource>> resources;
  // Every path read, in order.
  std::vector<std::string> asked;

  base::Result<cf::CurlResource> Delete(const std::string& path) override {
    return Unexpected(path);
  }
  std::optional<cf::Item> GetItem(const std::string& path) override {
    auto resource = GetResource(path);
    if (!resource) return std::nullopt;
    return GetItemFromResource(*resource);
  }
  cf::Item GetItemFromResource(const cf::CurlResource& resource) override {
    return {resource.Name, resource.GUID, resource.URL};
  }
  std::optional<cf::ItemList> GetItems(const std::string& path) override {
    auto found = GetResources(path);
    if (!found) return std::nullopt;
    cf::ItemList items;
    for (const cf::CurlResource& resource : *found) items.push_back(GetItemFromResource(resource));
    return items;
  }
  std::optional<cf::CurlResource> GetResource(const std::string& path) override {
    return Answered(resources, path, "resource");
  }
  std::optional<std::vector<cf::CurlResource>> GetResources(const std::string& path) override {
    return Answered(lists, path, "list");
  }
  base::Result<cf::Item> PostItem(const std::string& path, const std::string&) override {
    return Unexpected(path);
  }
  std::pair<cf::CurlResource, base::Status> PostResource(const std::string& path,
                                                         const std::string&) override {
    return {cf::CurlResource{}, Unexpected(path)};
  }

 private:
  // The table's answer to a read of `path`, recorded in `asked`; a path the
  // table lacks fails the test.
  template <typename Value>
  std::optional<Value> Answered(const std::map<std::string, std::optional<Value>>& table,
                                const std::string& path, const char* what) {
    asked.push_back(path);
    auto found = table.find(path);
    if (found == table.end()) {
      ADD_FAILURE() << "FakeCurl: nobody expected a read of the " << what << " \"" << path << "\"";
      return std::nullopt;
    }
    return found->second;
  }
  static base::Error Unexpected(const std::string& path) {
    ADD_FAILURE() << "FakeCurl: unexpected write to \"" << path << "\"";
    return base::Error{"unexpected"};
  }
};

}  // namespace zorvit::fakes
