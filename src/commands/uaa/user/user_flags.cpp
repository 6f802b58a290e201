/*
 * Turns the user flags into account changes: ReadUserFlags copies each flag's text, and
 * ApplyUserFlags writes the given ones into a zorvit::uaa::User. Create applies them to a new user
 * and update to the one read from the server, so an empty flag leaves the field as it was.
 */
#include "commands/uaa/user/user_flags.h"

#include "commands/uaa/scim_steps.h"

namespace zorvit::commands::uaa::user {
namespace {

// An empty flag cannot clear a field, only leave it as it is.
void ReplaceText(const std::string& flag, std::string& field) {
  if (!flag.empty()) field = flag;
}

// A given list replaces the old one whole: emails "a,b" on an account with three addresses leaves
// the two values a and b.
void ReplaceValues(const std::string& flag, std::vector<zorvit::uaa::Value>& field) {
  if (flag.empty()) return;
  field.clear();
  // Each value sets only Value, so the other members of zorvit::uaa::Value keep their defaults.
  for (std::string& text : SplitList(flag)) field.push_back({.Value = std::move(text)});
}

}  // namespace

std::vector<cli::Flag> UserFlags() {
  return {
      cli::TextFlag("given_name", "Given `name` of the user"),
      cli::TextFlag("family_name", "Family `name` of the user"),
      cli::TextFlag("emails", "Comma separated list of email `addresses` of the user"),
      cli::TextFlag("phones", "Comma separated list of `phone numbers` of the user"),
  };
}

// Every field is the flag's text as given; Password is read here for both create and update.
CommandFlagDestinations ReadUserFlags(const cli::Context& context) {
  return {
      .GivenName = context.String("given_name"),
      .FamilyName = context.String("family_name"),
      .Emails = context.String("emails"),
      .Phones = context.String("phones"),
      .Password = context.String("password"),
  };
}

// Names are replaced field by field, while emails and phones are each replaced as a whole list.
void ApplyUserFlags(const CommandFlagDestinations& flags, zorvit::uaa::User& user) {
  ReplaceText(flags.GivenName, user.Name.GivenName);
  ReplaceText(flags.FamilyName, user.Name.FamilyName);
  ReplaceValues(flags.Emails, user.Emails);
  ReplaceValues(flags.Phones, user.Phones);
}

}  // namespace zorvit::commands::uaa::user
