#include "uaa/scim_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/format.h"
#include "json/json.h"

namespace zorvit::uaa {
namespace {

// A SCIM list as the UAA serves it: `count` 100 unless asked and capped
// without a word, `itemsPerPage` the count after the cap (not what the page
// holds), a 1-based `startIndex`, and an empty page past the end. Records
// are {"id":"rN"}; every request's query is kept.
class PagedServer : public Scim {
 public:
  int records = 0;
  std::int64_t cap = 500;
  // Bends the answer, for servers that misbehave.
  std::function<void(json::OrderedJson& page, std::int64_t start)> bend;
  std::vector<std::string> queries;

  ScimResponse Request(const std::string& method, const std::string& path,
                       const std::optional<json::OrderedJson>& body,
                       const std::map<std::string, std::string>& headers) override {
    EXPECT_EQ(method, "GET");
    EXPECT_FALSE(body);
    EXPECT_TRUE(headers.empty());
    std::size_t mark = path.find('?');
    EXPECT_EQ(path.substr(0, mark), "/Users");
    std::string query = mark == std::string::npos ? "" : path.substr(mark + 1);
    queries.push_back(query);
    std::int64_t start = std::max<std::int64_t>(number(query, "startIndex", 1), 1);
    std::int64_t count = std::min(number(query, "count", 100), cap);
    json::OrderedJson resources = json::OrderedJson::array();
    for (std::int64_t i = start; i < start + count && i <= records; ++i) {
      resources.push_back({{"id", "r" + std::to_string(i)}});
    }
    json::OrderedJson page = {{"resources", resources},
                              {"startIndex", start},
                              {"itemsPerPage", count},
                              {"totalResults", records}};
    if (bend) bend(page, start);
    return {200, json::Encode(page), base::Ok()};
  }

  base::Status CreateClient(const Client&) override { return unexpected(); }
  base::Status CreateUser(const User&) override { return unexpected(); }
  base::Status DeleteClient(const std::string&) override { return unexpected(); }
  base::Status DeleteUser(const std::string&) override { return unexpected(); }
  base::Result<std::optional<Client>> GetClient(const std::string&) override {
    return base::Error{unexpected().error()};
  }
  base::Result<std::optional<std::vector<Client>>> GetClients(std::int64_t, std::int64_t) override {
    return base::Error{unexpected().error()};
  }
  base::Result<std::optional<User>> GetUser(const std::string&) override {
    return base::Error{unexpected().error()};
  }
  base::Result<std::optional<std::vector<User>>> GetUsers(std::int64_t, std::int64_t) override {
    return base::Error{unexpected().error()};
  }
  base::Status PutClient(const Client&) override { return unexpected(); }
  base::Status PutUser(const User&) override { return unexpected(); }

 private:
  static std::int64_t number(const std::string& query, const std::string& name,
                             std::int64_t otherwise) {
    std::string key = name + "=";
    for (std::size_t at = 0; at < query.size();) {
      std::size_t end = std::min(query.find('&', at), query.size());
      if (query.compare(at, key.size(), key) == 0) {
        return std::stoll(query.substr(at + key.size(), end - at - key.size()));
      }
      at = end + 1;
    }
    return otherwise;
  }
  base::Status unexpected() {
    ADD_FAILURE() << "only Request is expected";
    return base::Error{"unexpected"};
  }
};

// The ids of the users read, "r1..r250" for a run of ids.
std::string Ids(const std::optional<std::vector<User>>& users) {
  if (!users) return "none";
  std::string out;
  std::size_t i = 0;
  while (i < users->size()) {
    std::size_t j = i;
    while (j + 1 < users->size() &&
           std::stoi((*users)[j + 1].ID.substr(1)) == std::stoi((*users)[j].ID.substr(1)) + 1) {
      ++j;
    }
    if (!out.empty()) out += ",";
    out += (*users)[i].ID + (j > i ? ".." + (*users)[j].ID : "");
    i = j + 1;
  }
  return out;
}

TEST(ScimPagesTest, ReadsEveryPageAskedForInTheServersOrder) {
  struct Case {
    int records;
    std::int64_t cap;
    ListRange range;
    std::string ids;
    std::vector<std::string> queries;
  } cases[] = {
      // Every record: the first request as ever, the next ones where it left off.
      {250,
       500,
       {0, 100, 0},
       "r1..r250",
       {"count=100", "startIndex=101&count=100", "startIndex=201&count=100"}},
      {200, 500, {0, 100, 0}, "r1..r200", {"count=100", "startIndex=101&count=100"}},
      {0, 500, {0, 100, 0}, "", {"count=100"}},
      // A capped page is not the last one.
      {250,
       40,
       {0, 100, 0},
       "r1..r250",
       {"count=100", "startIndex=41&count=100", "startIndex=81&count=100",
        "startIndex=121&count=100", "startIndex=161&count=100", "startIndex=201&count=100",
        "startIndex=241&count=100"}},
      // From a start: the records before it are not owed.
      {250, 500, {201, 100, 0}, "r201..r250", {"startIndex=201&count=100"}},
      {250, 40, {231, 100, 0}, "r231..r250", {"startIndex=231&count=100"}},
      {5, 500, {11, 100, 0}, "", {"startIndex=11&count=100"}},
      // Left to the server: its page size, then on from where it left off.
      {250, 500, {0, 0, 0}, "r1..r250", {"", "startIndex=101", "startIndex=201"}},
      // A limit: at most that many, asking each time for the ones still wanted.
      {250, 500, {11, 10, 10}, "r11..r20", {"startIndex=11&count=10"}},
      {250,
       40,
       {0, 100, 100},
       "r1..r100",
       {"count=100", "startIndex=41&count=60", "startIndex=81&count=20"}},
      {250,
       40,
       {201, 120, 120},
       "r201..r250",
       {"startIndex=201&count=120", "startIndex=241&count=80"}},
  };
  for (const Case& c : cases) {
    PagedServer server;
    server.records = c.records;
    server.cap = c.cap;
    auto users = ListUsers(server, c.range);
    ASSERT_TRUE(users.ok()) << users.error();
    EXPECT_EQ(Ids(*users), c.ids) << c.records << " capped at " << c.cap;
    EXPECT_EQ(server.queries, c.queries) << c.records << " capped at " << c.cap;
  }
}

TEST(ScimPagesTest, ServersThatMisbehaveNeitherLoopNorLoseRecordsSilently) {
  struct Case {
    const char* what;
    std::function<void(json::OrderedJson&, std::int64_t)> bend;
    std::string ids;  // or the error
    std::size_t requests;
  } cases[] = {
      {"no totalResults: an empty page ends the list",
       [](json::OrderedJson& page, std::int64_t) { page.erase("totalResults"); }, "r1..r250", 4},
      {"a totalResults beyond the records: an empty page ends the list",
       [](json::OrderedJson& page, std::int64_t) { page["totalResults"] = 1000000; }, "r1..r250",
       4},
      {"a later page without a list ends it",
       [](json::OrderedJson& page, std::int64_t start) {
         if (start > 1) page = {{"totalResults", 250}};
       },
       "r1..r100", 2},
      {"startIndex ignored: the same page again is an error",
       [](json::OrderedJson& page, std::int64_t) {
         page["resources"] = json::OrderedJson::array({{{"id", "r1"}}});
         page["totalResults"] = 1000000;
       },
       "The list at /Users came back with a page it had sent before (startIndex 2): it was not "
       "shown",
       2},
      {"pages without end: stopped",
       [](json::OrderedJson& page, std::int64_t start) {
         page["resources"] = json::OrderedJson::array({{{"id", "r" + std::to_string(start)}}});
         page["totalResults"] = start + 1;
       },
       "The list at /Users did not end after 10000 pages (startIndex 10001): it was not shown",
       10000},
  };
  for (const Case& c : cases) {
    PagedServer server;
    server.records = 250;
    server.bend = c.bend;
    auto users = ListUsers(server, ListRange{});
    EXPECT_EQ(users.ok() ? Ids(*users) : users.error(), c.ids) << c.what;
    EXPECT_EQ(server.queries.size(), c.requests) << c.what;
  }
}

TEST(ScimPagesTest, TheFirstAnswerDecidesWhetherThereIsAList) {
  PagedServer server;
  server.bend = [](json::OrderedJson& page, std::int64_t) { page = {{"totalResults", 0}}; };
  auto users = ListUsers(server, ListRange{});
  ASSERT_TRUE(users.ok());
  EXPECT_EQ(*users, std::nullopt);
}

}  // namespace
}  // namespace zorvit::uaa
