/*
 * Renew asks an issuer built from the target's settings for new tokens, then hands the answer to
 * CheckRenewal, which turns an unusable answer into an error, so callers treat it like a refused
 * grant.
 */
#include "uaac/renewal.h"

#include <optional>

#include "base/format.h"
#include "uaa/token_issuer.h"
#include "uaac/expiry.h"

namespace zorvit::uaac {

base::Result<uaa::TokenResponse> Renew(const Target& target, const Context& context,
                                       std::int64_t now) {
  auto issuer = uaa::TokenIssuerFactory->New(target.TargetURL, context.ClientID, "", target.SkipSsl,
                                             target.CaCertFilePath);
  if (!issuer) return base::Error{issuer.error()};
  base::Result<uaa::TokenResponse> renewed = (*issuer)->RefreshTokenGrant(context.Refresh);
  if (!renewed) return renewed;
  if (base::Status usable = CheckRenewal(*renewed, now); !usable.ok()) {
    return base::Error{usable.error()};
  }
  return renewed;
}

base::Status CheckRenewal(const uaa::TokenResponse& tr, std::int64_t now) {
  if (tr.Access.empty()) return base::Error{"the answer holds no access token"};
  if (tr.Type.empty()) return base::Error{"the answer holds no token type"};
  std::optional<std::int64_t> expiresAt = ExpiresAt(tr.Access);
  // An unknown expiry, or one beyond the margin, passes; past this line HasExpired has seen a
  // value, so expiresAt holds one.
  if (!HasExpired(expiresAt, now)) return base::Ok();
  // With now 1000, an exp of 990 has expired, while an exp of 1020 is still ahead but within the
  // 30-second margin and is refused as too soon.
  if (*expiresAt <= now) {
    return base::Error{base::Sprintf("the new token expired at %s", FormatUTC(*expiresAt))};
  }
  return base::Error{
      base::Sprintf("the new token expires at %s, too soon to be sent", FormatUTC(*expiresAt))};
}

}  // namespace zorvit::uaac
