/*
 * Builds `users` and `user` command records whose every action is helpers::NotAvailableYet. They
 * are given the given-name, family-name, emails and phones flags, create adds a password flag, and
 * every leaf takes USER_NAME. The subcommands here are create, get, update and delete, put
 * straight into the record.
 */
#include "commands/uaa/user/user_commands.h"

#include "commands/helpers/pending.h"

namespace zorvit::commands::uaa::user {
namespace {

// The same four text flags as user_flags.cpp, kept in this file's anonymous namespace.
std::vector<cli::Flag> UserFlags() {
  return {
      cli::TextFlag("given_name", "Given `name` of the user"),
      cli::TextFlag("family_name", "Family `name` of the user"),
      cli::TextFlag("emails", "Comma separated list of email `addresses` of the user"),
      cli::TextFlag("phones", "Comma separated list of `phone numbers` of the user"),
  };
}

// Every leaf takes the one USER_NAME argument, and only create and update pass flags.
cli::Command Leaf(std::string name, std::string shortName, std::string usage,
                  std::vector<cli::Flag> flags = {}) {
  cli::Command command;
  command.name = std::move(name);
  command.shortName = std::move(shortName);
  command.usage = std::move(usage);
  command.argsUsage = "USER_NAME";
  command.flags = std::move(flags);
  // Uses command.name because `name` was moved from above; "create" gives the text "uaa user
  // create".
  command.action = helpers::NotAvailableYet("uaa user " + command.name);
  return command;
}

}  // namespace

cli::Command UsersCommand() {
  cli::Command command;
  command.name = "users";
  command.usage = "List user accounts on the targeted Zorvit UAA instance";
  // Listing starts at index 0 and shows 100 results when neither flag is given.
  command.flags = {
      cli::NumberFlag("start", "Show results starting at this `index`", 0),
      cli::NumberFlag("count", "The `count` of results to show", 100),
  };
  command.action = helpers::NotAvailableYet("uaa users");
  return command;
}

cli::Command UserCommand() {
  std::vector<cli::Flag> createFlags = UserFlags();
  // A copy of the user flags, so update's list stays without the password flag.
  createFlags.push_back(cli::SecretFlag("password, p", "The `user password`"));

  cli::Command command;
  command.name = "user";
  command.shortName = "u";
  command.usage = "Manage user accounts on the targeted Zorvit UAA instance";
  // Assigned directly, so the leaves are built with the parent record.
  command.subcommands = {
      Leaf("create", "c", "Create a user account on the targeted Zorvit UAA instance", createFlags),
      Leaf("get", "g", "Get a user account from the targeted Zorvit UAA instance"),
      Leaf("update", "u", "Update a user account on the targeted Zorvit UAA instance", UserFlags()),
      Leaf("delete", "d", "Delete a user account on the targeted Zorvit UAA instance"),
  };
  return command;
}

}  // namespace zorvit::commands::uaa::user
