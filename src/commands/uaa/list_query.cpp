/*
 * Builds the shared listing query flags, rejects a bad --order before a listing runs, and turns
 * the parsed flags into the ListQuery that ListingAction sends with its request.
 */
#include "commands/uaa/list_query.h"

#include "base/format.h"
#include "global/global.h"

namespace zorvit::commands::uaa {

std::vector<cli::Flag> QueryFlags(std::vector<std::string> members) {
  cli::Flag attributes =
      cli::TextFlag("attributes", "Show only these `members` of each record, separated by commas");
  // The member names are moved into the completion lambda, so the flag owns them; completing
  // prints one name per line.
  attributes.valueCompletion = [members = std::move(members)](cli::Context&) {
    for (const std::string& member : members) global::UI->Say(member);
  };
  return {
      cli::TextFlag("filter", "Show only the records this SCIM `filter` selects"),
      std::move(attributes),
      cli::TextFlag("sort-by", "Sort the records by this `member`"),
      cli::TextFlag("order", "Sort `order`: ascending or descending"),
  };
}

cli::StepResult CheckListFlags(cli::Context& context) {
  std::string order = context.String("order");
  // An unset --order passes here with its empty value and reaches the query as an empty sortOrder.
  if (context.IsSet("order") && order != "ascending" && order != "descending") {
    return cli::ExitError{
        base::Sprintf("Incorrect Usage: invalid value %q for flag -order: not ascending or "
                      "descending",
                      order),
        1};
  }
  return cli::Continue();
}

zorvit::uaa::ListQuery ListQueryOf(const cli::Context& context) {
  zorvit::uaa::ListQuery query;
  query.filter = context.String("filter");
  // SplitList cuts at commas and white space, so an empty --attributes gives an empty list, which
  // ListingAction reads as no member selection.
  query.attributes = SplitList(context.String("attributes"));
  query.sortBy = context.String("sort-by");
  query.sortOrder = context.String("order");
  return query;
}

}  // namespace zorvit::commands::uaa
