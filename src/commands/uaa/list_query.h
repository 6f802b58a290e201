#pragma once
// The query flags that `uaa users`, `uaa groups` and `uaa clients` share:
// --filter, --attributes, --sort-by and --order, passed to the server as its
// list parameters, and the listing step that prints what they select.

#include <string>
#include <utility>
#include <vector>

#include "cli/command.h"
#include "cli/context.h"
#include "commands/uaa/scim_steps.h"
#include "uaa/scim_members.h"
#include "uaa/scim_query.h"

namespace zorvit::commands::uaa {

// The four query flags; --attributes offers `members` (the record's member
// names) when its value is completed.
std::vector<cli::Flag> QueryFlags(std::vector<std::string> members);

// Before step of the listings: "Incorrect Usage" for an --order other than
// ascending or descending (the server would read any other word as descending).
cli::StepResult CheckListFlags(cli::Context& context);

// The query the flags ask for.
zorvit::uaa::ListQuery ListQueryOf(const cli::Context& context);

// The action of a listing over the list at `path`: with --attributes, each
// record with only the members the server returned (`key` tells its records
// apart, scim_members.h); otherwise `list(scim, range, query)`'s records as
// ListJson prints them.
template <class List>
cli::Step ListingAction(std::string path, std::string key, List list) {
  return [path = std::move(path), key = std::move(key), list](cli::Context& context) {
    zorvit::uaa::ListRange range = ListRangeOf(context);
    zorvit::uaa::ListQuery query = ListQueryOf(context);
    ScimSession session = OpenScim();
    if (query.attributes.empty()) {
      SayJson(ListJson(ValueOrFail(list(*session.scim, range, query))));
    } else {
      auto records = ValueOrFail(zorvit::uaa::ListMembers(*session.scim, path, key, range, query));
      SayJson(records ? json::OrderedJson(std::move(*records)) : json::OrderedJson());
    }
    return cli::Continue();
  };
}

}  // namespace zorvit::commands::uaa
