#include "uaac/expiry.h"

#include <ctime>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "base/strings.h"
#include "global/global.h"
#include "terminal/color.h"
#include "uaa/token_claims.h"

namespace zorvit::uaac {
namespace {

// `word` as a shell reads it back: quoted when it holds anything but the
// characters of plain names, so the log-in command can be pasted as it is.
std::string ShellWord(const std::string& word) {
  static constexpr std::string_view kPlain =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@%+=:,./_-";
  if (!word.empty() && word.find_first_not_of(kPlain) == std::string::npos) return word;
  return "'" + base::Join(base::Split(word, "'"), "'\\''") + "'";
}

// Whether the user's account comes from an identity provider outside the
// UAA, which holds no password for it: a one-time passcode logs such a user in.
bool LogsInWithPasscode(const Context& context) {
  auto claims = uaa::TokenClaimsFactory->New(context.Access);
  return claims && !claims->Origin.empty() && claims->Origin != "uaa";
}

}  // namespace

std::int64_t Now() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

std::optional<std::int64_t> ExpiresAt(const std::string& accessToken) {
  auto claims = uaa::TokenClaimsFactory->New(accessToken);
  if (!claims || !claims->HasExpiry) return std::nullopt;
  return claims->ExpiresAt;
}

bool HasExpired(std::optional<std::int64_t> expiresAt, std::int64_t now) {
  // The margin goes on `now`: an `exp` near the lowest 64-bit value has no room below it.
  return expiresAt && *expiresAt <= now + kExpiryMargin;
}

std::string FormatUTC(std::int64_t seconds) {
  auto when = static_cast<time_t>(seconds);
  struct tm fields {};
  if (gmtime_r(&when, &fields) == nullptr) return base::Sprintf("%d", seconds);
  return base::Sprintf("%04d-%02d-%02d %02d:%02d:%02d UTC", fields.tm_year + 1900,
                       fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                       fields.tm_sec);
}

std::string FromNow(std::int64_t when, std::int64_t now) {
  // Unsigned, so that any two 64-bit times are apart by a number that fits.
  std::uint64_t left = when > now
                           ? static_cast<std::uint64_t>(when) - static_cast<std::uint64_t>(now)
                           : static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(when);
  std::string span;
  if (left < 60) {
    span = base::Sprintf("%ds", left);
  } else if (left < 3600) {
    span = base::Sprintf("%dm", left / 60);
  } else if (left < 86400) {
    span = base::Sprintf("%dh %dm", left / 3600, left % 3600 / 60);
  } else {
    span = base::Sprintf("%dd %dh", left / 86400, left % 86400 / 3600);
  }
  return when > now ? "in " + span : "expired " + span + " ago";
}

std::string ExpiredLogInText(const std::string& instanceName, const Context& context,
                             std::int64_t expiresAt, std::int64_t now,
                             const std::string& renewalError) {
  using terminal::EntityNameColor;
  bool user = !context.UserName.empty();
  std::string text = base::Sprintf("The log-in of %s %s to %s %s at %s", user ? "user" : "client",
                                   EntityNameColor(user ? context.UserName : context.ClientID),
                                   EntityNameColor(instanceName),
                                   expiresAt <= now ? "expired" : "expires", FormatUTC(expiresAt));
  if (!renewalError.empty()) text += " and could not be renewed: " + renewalError;
  // A server's reason may end a sentence of its own ("Invalid response content.").
  if (base::EndsWith(text, ".")) text.pop_back();
  std::vector<std::string> words = {global::kName, "uaa", "login", ShellWord(instanceName),
                                    ShellWord(context.ClientID)};
  if (user) words.push_back(LogsInWithPasscode(context) ? "--sso" : ShellWord(context.UserName));
  return text + ". Log in again: " + terminal::CommandColor(base::Join(words, " "));
}

}  // namespace zorvit::uaac
