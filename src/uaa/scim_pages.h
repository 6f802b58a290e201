#pragma once
// Reading a whole SCIM list (/Users, /oauth/clients, /Groups) page by page.
// The server answers at most a page a request (100 records unless asked,
// and it caps what is asked without saying so), counts `startIndex` from 1,
// and answers a start past the end with an empty page.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "json/json.h"
#include "uaa/client.h"
#include "uaa/scim.h"
#include "uaa/scim_query.h"
#include "uaa/user.h"

namespace zorvit::uaa {

// Which records of a list to read.
struct ListRange {
  // The index of the first record, from 1; below 1 for the server's first.
  std::int64_t start = 0;
  // How many records the first request asks for; below 1 leaves it to the
  // server. Without a limit, every later request asks the same.
  std::int64_t count = 100;
  // The most records to read in all, over as many pages as that takes; below
  // 1 for every record. Each request then asks for the ones still wanted.
  std::int64_t limit = 0;
};

// Takes each record of a page, as parsed and as its text was received.
using RecordSink = std::function<void(const json::OrderedJson& value, std::string_view text)>;

// Reads the list at `path` within `range`, narrowed and ordered by `query`:
// the first request's query is PagingQuery(start, count) followed by the
// query's parameters (ListPath), each later one begins after the records already
// read (a page may hold fewer than asked without being the last). It stops
// at an empty page, once the records read reach the answer's `totalResults`,
// or at the limit. False when the first answer holds no `resources` list;
// the SCIM error, or an error when the pages do not end (a page the server
// sent before, or more pages than any list has).
base::Result<bool> ReadPages(Scim& scim, const std::string& path, const ListRange& range,
                             const RecordSink& sink, const ListQuery& query = {});

// The records of the list at `path`, each read by `read(value, text)`; no
// list when the first answer holds none.
template <class Record, class Read>
base::Result<std::optional<std::vector<Record>>> ReadList(Scim& scim, const std::string& path,
                                                          const ListRange& range, Read read,
                                                          const ListQuery& query = {}) {
  std::vector<Record> records;
  base::Result<bool> listed = ReadPages(
      scim, path, range,
      [&](const json::OrderedJson& value, std::string_view text) {
        records.push_back(read(value, text));
      },
      query);
  if (!listed) return base::Error{listed.error()};
  if (!*listed) return std::optional<std::vector<Record>>();
  return std::optional<std::vector<Record>>(std::move(records));
}

// Every client registration within `range` that `query` selects.
base::Result<std::optional<std::vector<Client>>> ListClients(Scim& scim, const ListRange& range,
                                                             const ListQuery& query = {});

// Every user account within `range` that `query` selects.
base::Result<std::optional<std::vector<User>>> ListUsers(Scim& scim, const ListRange& range,
                                                         const ListQuery& query = {});

}  // namespace zorvit::uaa
