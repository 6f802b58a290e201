/*
 * Shared record for the membership commands: a group name followed by one or more user names. The
 * action resolves the group and every user before changing anything. It then applies the change
 * step to each user in argument order, printing a message, a warning when nothing changed, and OK.
 * The texts and step are captured in the action, so add-member and remove-member differ only in
 * those.
 */
#include "commands/uaa/group/membership.h"

#include <utility>
#include <vector>

#include "cli/context.h"
#include "commands/uaa/group/subcommands.h"
#include "commands/uaa/scim_steps.h"
#include "terminal/color.h"

namespace zorvit::commands::uaa::group {
namespace {

constexpr const char* kUserNamesArgument = "USER_NAME";

cli::StepResult RequireGroupAndUsers(cli::Context& context) {
  // At least one user name is required, so fewer than two arguments give "Incorrect Usage".
  if (context.NArg() < 2) return cli::ExitError{"Incorrect Usage", 1};
  return cli::Continue();
}

// Every word after the group name is another user name.
void GroupThenUsers(cli::Context& context) {
  // Any number of arguments after the first gets the same USER_NAME hint; no flags are offered.
  global::UI->Say(std::string("Enter: ") +
                  (context.NArg() == 0 ? kGroupNameArgument : kUserNamesArgument));
  global::UI->Say("_");
}

cli::StepResult ChangeMembers(cli::Context& context, const MemberChangeTexts& texts,
                              const MemberChangeStep& change) {
  ScimSession session = OpenScim();
  zorvit::uaa::Group group = FindGroup(session, context.First());
  // Each pair keeps the name as typed, for the messages, beside the user that was found.
  std::vector<std::pair<std::string, zorvit::uaa::User>> users;
  // Every user is looked up before the first change, so changes start only once all lookups have
  // returned.
  for (const std::string& userName : context.Tail()) {
    users.emplace_back(userName, FindUser(session, userName));
  }

  std::string groupName = terminal::EntityNameColor(context.First());
  for (const auto& [name, user] : users) {
    std::string userName = terminal::EntityNameColor(name);
    global::UI->Say(texts.doing, userName, groupName, session.InstanceName());
    // The result of each change is taken in turn; changes already made for earlier users are not
    // undone here.
    zorvit::uaa::MemberChange done = ValueOrFail(change(*session.scim, group.ID, user));
    // Nothing to change counts as success: the warning is followed by OK.
    if (done == zorvit::uaa::MemberChange::kAlreadySo) {
      global::UI->Warn(texts.alreadySo, userName, groupName);
    }
    global::UI->Ok();
  }
  return cli::Continue();
}

}  // namespace

cli::Command MembershipCommand(std::string name, std::string usage, MemberChangeTexts texts,
                               MemberChangeStep change) {
  cli::Command command;
  command.name = std::move(name);
  command.usage = std::move(usage);
  command.argsUsage = std::string(kGroupNameArgument) + " " + kUserNamesArgument + "...";
  command.before = RequireGroupAndUsers;
  // texts is copied and change is moved into the action, so the record owns both after
  // MembershipCommand returns.
  command.action = [texts, change = std::move(change)](cli::Context& context) {
    return ChangeMembers(context, texts, change);
  };
  command.completion = GroupThenUsers;
  return command;
}

}  // namespace zorvit::commands::uaa::group
