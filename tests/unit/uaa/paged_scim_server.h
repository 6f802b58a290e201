#pragma once
// A SCIM list as the UAA serves it, for the tests of the readers of whole
// lists: `count` 100 unless asked and capped without a word, `itemsPerPage`
// the count after the cap (not what the page holds), a 1-based
// `startIndex`, an empty page past the end, and with `attributes` each record
// cut to the members named (null when it has none). Records are
// {"id":"rN","active":true}; every request's query is kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "uaa/request_only_scim.h"
#include "uaa/scim.h"

namespace zorvit::uaa {

class PagedServer : public RequestOnlyScim {
 public:
  int records = 0;
  std::int64_t cap = 500;
  std::string path = "/Users";
  // Bends the answer, for servers that misbehave.
  std::function<void(json::OrderedJson& page, std::int64_t start)> bend;
  std::vector<std::string> queries;

  ScimResponse Request(const std::string& method, const std::string& target,
                       const std::optional<json::OrderedJson>& body,
                       const std::map<std::string, std::string>& headers) override {
    EXPECT_EQ(method, "GET");
    EXPECT_FALSE(body);
    EXPECT_TRUE(headers.empty());
    std::size_t mark = target.find('?');
    EXPECT_EQ(target.substr(0, mark), path);
    std::string query = mark == std::string::npos ? "" : target.substr(mark + 1);
    queries.push_back(query);
    std::int64_t start = std::max<std::int64_t>(std::stoll(parameter(query, "startIndex", "1")), 1);
    std::int64_t count = std::min<std::int64_t>(std::stoll(parameter(query, "count", "100")), cap);
    std::vector<std::string> attributes = split(parameter(query, "attributes", ""));
    json::OrderedJson resources = json::OrderedJson::array();
    for (std::int64_t i = start; i < start + count && i <= records; ++i) {
      json::OrderedJson record = {{"id", "r" + std::to_string(i)}, {"active", true}};
      if (!attributes.empty()) {
        json::OrderedJson cut = json::OrderedJson::object();
        for (const std::string& name : attributes) {
          cut[name] = record.contains(name) ? record[name] : json::OrderedJson();
        }
        record = cut;
      }
      resources.push_back(record);
    }
    json::OrderedJson page = {{"resources", resources},
                              {"startIndex", start},
                              {"itemsPerPage", count},
                              {"totalResults", records}};
    if (bend) bend(page, start);
    return {200, json::Encode(page), base::Ok()};
  }

 private:
  // The value of `name` in the query as sent (escaped commas read as commas).
  static std::string parameter(const std::string& query, const std::string& name,
                               const std::string& otherwise) {
    std::string key = name + "=";
    for (std::size_t at = 0; at < query.size();) {
      std::size_t end = std::min(query.find('&', at), query.size());
      if (query.compare(at, key.size(), key) == 0) {
        std::string value = query.substr(at + key.size(), end - at - key.size());
        for (std::size_t comma; (comma = value.find("%2C")) != std::string::npos;) {
          value.replace(comma, 3, ",");
        }
        return value;
      }
      at = end + 1;
    }
    return otherwise;
  }
  static std::vector<std::string> split(const std::string& list) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
      std::size_t end = std::min(list.find(',', at), list.size());
      names.push_back(list.substr(at, end - at));
      at = end + 1;
    }
    return names;
  }
};

}  // namespace zorvit::uaa
