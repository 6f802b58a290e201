#pragma once
// Steps shared by the uaa commands that manage OAuth clients, users and groups
// over SCIM: the argument check, the SCIM client of the current target, the
// accounts and groups named on the command line, reading list and number
// flags, the JSON output and the completion of the argument.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "cli/command.h"
#include "global/global.h"
#include "json/json.h"
#include "uaa/group.h"
#include "uaa/scim.h"
#include "uaa/scim_pages.h"
#include "uaa/user.h"
#include "uaac/targets.h"

namespace zorvit::commands::uaa {

// The current target and a SCIM client that sends its current context's token.
struct ScimSession {
  uaac::CurrentTarget current;
  std::unique_ptr<zorvit::uaa::Scim> scim;

  // The target's service instance name in the entity-name colour, for messages.
  std::string InstanceName() const;
};

// Takes the current target (the store fails the command when there is none)
// and makes its SCIM client; fails the command when the client cannot be made.
ScimSession OpenScim();

// The one account with that user name, for commands that then write to it by
// its id; fails the command with "User NAME not found." when there is none,
// or the SCIM error.
zorvit::uaa::User FindUser(ScimSession& session, const std::string& userName);

// The one group with that name, as FindUser; "Group NAME not found." when
// there is none.
zorvit::uaa::Group FindGroup(ScimSession& session, const std::string& groupName);

// Before step of the commands that name one client or user: "Incorrect Usage"
// unless exactly one argument was given.
cli::StepResult RequireOneArgument(cli::Context& context);

// The record of a command that names one client or user as its `argument`:
// RequireOneArgument before `action`, and completion by ArgumentThenFlags.
cli::Command OneArgumentCommand(std::string name, std::string shortName, std::string usage,
                                std::string argument, std::vector<cli::Flag> flags,
                                cli::Step action);

// A list flag's value split at every run of commas and white space; an empty
// value gives no list. Nothing else is trimmed, so a separator at either end
// gives an empty element there.
std::vector<std::string> SplitList(std::string_view value);

// A number given as a text flag: 0 when empty, else its decimal value. Fails
// the command with "Invalid value. REASON" when it is not a whole number.
std::int64_t ReadNumber(const std::string& value);

// Ends the command with the error's text unchanged, when there is an error.
void FailOn(const base::Status& status);

template <class T>
T ValueOrFail(base::Result<T> result) {
  if (!result) global::UI->Failed("%s", result.error());
  return std::move(*result);
}

// Says `value` as JSON indented by one space per level.
void SayJson(const json::OrderedJson& value);

// A listing's JSON: an array of the records, or null when the server's answer
// held no list.
template <class Record>
json::OrderedJson ListJson(const std::optional<std::vector<Record>>& records) {
  if (!records) return nullptr;
  json::OrderedJson list = json::OrderedJson::array();
  // Found by the record's namespace, so records declared after this header list too.
  for (const Record& record : *records) list.push_back(ToJson(record));
  return list;
}

// The paging flags of the listings: `start` (0) and `count` (100).
std::vector<cli::Flag> PagingFlags();

// The records a listing shows, from its paging flags: every record from
// `start`, asked for 100 a page; with `count` given, at most that many, over
// as many pages as the server needs to send them (0 or less: every record,
// in pages of the server's own size).
zorvit::uaa::ListRange ListRangeOf(const cli::Context& context);

// Completion of a command whose one argument cannot be guessed: until it is
// typed, the hint "Enter: ARGUMENT" and "_" (so the shell completes nothing);
// after it, the names of the command's flags not given yet.
cli::CompletionStep ArgumentThenFlags(std::string argument);

// Completion that offers the names of the command's flags not given yet.
void FlagsOnly(cli::Context& context);

}  // namespace zorvit::commands::uaa
