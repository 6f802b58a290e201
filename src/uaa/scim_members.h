#pragma once
// A list read with only some members of each record (ListQuery's
// attributes): the server answers each record as an object of the members
// asked for, named as asked, each read from the whole record (null when the
// record has none), so no record type reads them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/json.h"
#include "uaa/scim.h"
#include "uaa/scim_pages.h"
#include "uaa/scim_query.h"

namespace zorvit::uaa {

// The records of the list at `path` within `range`, narrowed by `query`,
// each with the members the server sent, as it sent them (numbers as
// written). The request also asks for `key`, the member that tells the
// records apart (id, client_id), when the attributes do not name it: with
// members that repeat from record to record (`active`, say) two pages could
// otherwise read the same, and ReadPages takes a page sent again for a server
// that does not move. A key added so is left out of the records. No list when
// the first answer holds none; errors as ReadPages.
base::Result<std::optional<std::vector<json::OrderedJson>>> ListMembers(Scim& scim,
                                                                        const std::string& path,
                                                                        std::string_view key,
                                                                        const ListRange& range,
                                                                        const ListQuery& query);

// The JSON value `text` as received: objects and arrays rebuilt member by
// member, numbers kept as their text, everything else as parsed. Null when
// `text` is not JSON.
json::OrderedJson AsReceived(std::string_view text);

}  // namespace zorvit::uaa
