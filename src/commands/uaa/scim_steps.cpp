/*
 * Implements the shared SCIM command steps: OpenScim pairs the current target with a SCIM client
 * made from its target and context, the lookups and ValueOrFail end the command on any error, and
 * the readers turn list, number and paging flags into the values the listings send. The completion
 * steps print either a hint for the one argument or the flag names.
 */
#include "commands/uaa/scim_steps.h"

#include "base/format.h"
#include "base/numbers.h"
#include "cli/context.h"
#include "commands/helpers/completions.h"
#include "terminal/color.h"
#include "uaa/scim_groups.h"

namespace zorvit::commands::uaa {
namespace {

// A comma or any of these white-space characters separates list items; a run of them, in any mix,
// counts as one separator.
bool IsListSeparator(char c) {
  return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Why `text` is not read as a number: too many digits, or not a number at all.
std::string WhyNotANumber(std::string_view text) {
  std::string_view digits = text;
  // One leading sign is skipped, so "-99999999999999999999" is reported as out of range rather
  // than as not a whole number.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  bool allDigits = !digits.empty() && digits.find_first_not_of("0123456789") == digits.npos;
  return base::Sprintf(allDigits ? "%q is out of range" : "%q is not a whole number", text);
}

}  // namespace

std::string ScimSession::InstanceName() const {
  return terminal::EntityNameColor(current.instance.Name);
}

ScimSession OpenScim() {
  // The client is made only after GetCurrent returns, since it is built from that target and
  // context.
  ScimSession session{uaac::Targets->GetCurrent(), nullptr};
  session.scim =
      ValueOrFail(zorvit::uaa::ScimFactory->New(session.current.target, session.current.context));
  return session;
}

zorvit::uaa::User FindUser(ScimSession& session, const std::string& userName) {
  std::optional<zorvit::uaa::User> user = ValueOrFail(session.scim->GetUser(userName));
  if (!user) global::UI->Failed("User %s not found.", terminal::EntityNameColor(userName));
  return std::move(*user);
}

zorvit::uaa::Group FindGroup(ScimSession& session, const std::string& groupName) {
  std::optional<zorvit::uaa::Group> group =
      ValueOrFail(zorvit::uaa::GetGroup(*session.scim, groupName));
  if (!group) global::UI->Failed("Group %s not found.", terminal::EntityNameColor(groupName));
  return std::move(*group);
}

cli::StepResult RequireOneArgument(cli::Context& context) {
  if (context.NArg() != 1) return cli::ExitError{"Incorrect Usage", 1};
  return cli::Continue();
}

cli::Command OneArgumentCommand(std::string name, std::string shortName, std::string usage,
                                std::string argument, std::vector<cli::Flag> flags,
                                cli::Step action) {
  cli::Command command;
  command.name = std::move(name);
  command.shortName = std::move(shortName);
  command.usage = std::move(usage);
  command.argsUsage = argument;
  command.flags = std::move(flags);
  command.before = RequireOneArgument;
  command.action = std::move(action);
  command.completion = ArgumentThenFlags(std::move(argument));
  return command;
}

std::vector<std::string> SplitList(std::string_view value) {
  std::vector<std::string> list;
  if (value.empty()) return list;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < value.size() && !IsListSeparator(value[end])) ++end;
    // Worked: ",a" gives "" then "a", because the first scan stops at once on the leading comma;
    // "a," gives "a" then "".
    list.emplace_back(value.substr(start, end - start));
    if (end == value.size()) return list;
    while (end < value.size() && IsListSeparator(value[end])) ++end;
    start = end;
  }
}

std::int64_t ReadNumber(const std::string& value) {
  // An empty text flag is read as 0 without parsing.
  if (value.empty()) return 0;
  std::optional<std::int64_t> number = base::ParseInt(value);
  // The text is examined only after ParseInt fails, to choose which reason to give.
  if (!number) global::UI->Failed("Invalid value. %s", WhyNotANumber(value));
  return *number;
}

void FailOn(const base::Status& status) {
  if (!status.ok()) global::UI->Failed("%s", status.error());
}

void SayJson(const json::OrderedJson& value) {
  global::UI->Say(json::EncodeIndent(value, " "));
}

std::vector<cli::Flag> PagingFlags() {
  return {
      cli::NumberFlag("start", "Show results starting at this `index`", 0),
      cli::NumberFlag("count", "The `count` of results to show", 100),
  };
}

zorvit::uaa::ListRange ListRangeOf(const cli::Context& context) {
  zorvit::uaa::ListRange range;
  range.start = context.Int("start");
  range.count = context.Int("count");
  // Example: --count 5 sets limit to 5; --count 0, or no --count at all, leaves limit as ListRange
  // starts it, so count is then only the page size.
  if (context.IsSet("count") && range.count > 0) range.limit = range.count;
  return range;
}

cli::CompletionStep ArgumentThenFlags(std::string argument) {
  return [argument = std::move(argument)](cli::Context& context) {
    if (context.NArg() == 0) {
      global::UI->Say("Enter: " + argument);
      // The lone "_" gives the shell one candidate that is not the argument, so nothing is filled
      // in.
      global::UI->Say("_");
      return;
    }
    FlagsOnly(context);
  };
}

void FlagsOnly(cli::Context& context) {
  helpers::Completions->PrintFlags(context, context.command()->flags);
}

}  // namespace zorvit::commands::uaa
