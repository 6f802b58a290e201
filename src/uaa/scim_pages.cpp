#include "uaa/scim_pages.h"

#include <algorithm>
#include <set>

#include "base/format.h"
#include "json/carried_members.h"

namespace zorvit::uaa {
namespace {

// More pages than this is no list a UAA holds: a server whose pages never
// end (a `totalResults` that keeps ahead of what it sends) is stopped here.
constexpr std::int64_t kMostPages = 10000;

// A record of a page: where it is in the parsed page, and its text.
struct PageEntry {
  const json::OrderedJson* value;
  std::string_view text;
};

// The page's `totalResults`, when it is a whole number.
std::optional<std::int64_t> TotalResults(const json::OrderedJson& page) {
  const json::OrderedJson* total = json::Member(page, "totalResults");
  if (!total || !json::IsInt64(*total)) return std::nullopt;
  return total->get<std::int64_t>();
}

}  // namespace

base::Result<bool> ReadPages(Scim& scim, const std::string& path, const ListRange& range,
                             const RecordSink& sink, const ListQuery& query) {
  std::int64_t first = std::max<std::int64_t>(range.start, 1);
  std::int64_t read = 0;
  std::set<std::string> pagesSeen;
  for (std::int64_t pages = 0;; ++pages) {
    // The first request is the one asked for; the later ones begin after
    // what has been read, whatever the server said its page size was.
    std::int64_t start = pages == 0 ? range.start : first + read;
    if (pages == kMostPages) {
      return base::Error{base::Sprintf(
          "The list at %s did not end after %d pages (startIndex %d): it was not shown", path,
          kMostPages, start)};
    }
    std::int64_t count = range.limit > 0 ? range.limit - read : range.count;
    ScimResponse response =
        scim.Request("GET", ListPath(path, PagingQuery(start, count), query), std::nullopt, {});
    if (!response.error.ok()) return base::Error{response.error.error()};

    json::OrderedJson page = json::ParseOrdered(response.body).value_or(json::OrderedJson());
    auto entries = json::LenientReader(page, response.body)
                       .ObjectList<PageEntry>(
                           "resources", [](const json::OrderedJson& value, std::string_view text) {
                             return PageEntry{&value, text};
                           });
    // A later page without a list ends it as an empty one does.
    if (!entries) return pages > 0;
    if (entries->empty()) return true;
    // A server that does not move with startIndex sends the same page again.
    if (!pagesSeen.insert(json::Encode(*json::Member(page, "resources"))).second) {
      return base::Error{base::Sprintf(
          "The list at %s came back with a page it had sent before (startIndex %d): it was not "
          "shown",
          path, start)};
    }

    std::size_t wanted = entries->size();
    if (range.limit > 0) wanted = std::min<std::size_t>(wanted, range.limit - read);
    for (std::size_t i = 0; i < wanted; ++i) sink(*(*entries)[i].value, (*entries)[i].text);
    read += static_cast<std::int64_t>(wanted);

    if (range.limit > 0 && read >= range.limit) return true;
    std::optional<std::int64_t> total = TotalResults(page);
    if (total && first - 1 + read >= *total) return true;
  }
}

base::Result<std::optional<std::vector<Client>>> ListClients(Scim& scim, const ListRange& range,
                                                             const ListQuery& query) {
  return ReadList<Client>(
      scim, "/oauth/clients", range,
      [](const auto& value, auto text) { return ClientFromJson(value, text); }, query);
}

base::Result<std::optional<std::vector<User>>> ListUsers(Scim& scim, const ListRange& range,
                                                         const ListQuery& query) {
  return ReadList<User>(
      scim, "/Users", range, [](const auto& value, auto text) { return UserFromJson(value, text); },
      query);
}

}  // namespace zorvit::uaa
