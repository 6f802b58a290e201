#pragma once
// Hides secrets in texts that leave the process for a person to read: the
// trace, the crash report and the messages of failed requests. Everything
// here errs on the side of hiding: a text that is not what it claims to be (a
// cut or broken JSON body) still has its secrets hidden, never shown because
// it failed to parse.
//
// Each function can also hand back what it hid (`hidden`), as it stood in the
// text and decoded: the trace then hides those values wherever else they show
// up, such as a server's answer that echoes a token it was sent.

#include <string>
#include <string_view>
#include <vector>

namespace zorvit::trace {

// What stands in place of a hidden value.
inline constexpr std::string_view kHidden = "[PRIVATE DATA HIDDEN]";

// The values a redaction hid.
using HiddenValues = std::vector<std::string>;

// Whether a member, field, header or variable named `name` holds a secret:
// its name holds "token", "secret", "password", "passwd", "passphrase",
// "passcode", "credential", "private", "apikey", "cookie" or "authorization",
// or one of its words ("X-Api-Key", "apiKey", "DB_PASS") is "key", "pass",
// "pwd" or "auth"; in any case.
bool IsSecretName(std::string_view name);

// JSON text with the value of every secret member, at any depth, replaced by
// the quoted kHidden; everything else kept byte for byte.
std::string RedactJson(std::string_view text, HiddenValues* hidden = nullptr);

// An application/x-www-form-urlencoded text (a body or a query) with the
// value of every secret field replaced by kHidden.
std::string RedactForm(std::string_view text, HiddenValues* hidden = nullptr);

// `text` with every URL's user information ("scheme://user:password@host",
// also written "scheme:\/\/" inside JSON) replaced by kHidden, and the secret
// fields of every query and fragment ("?access_token=T", "#id_token=T")
// hidden, with or without a scheme and host before them. A password may hold
// a raw "/", "?", "#" or "@" (a proxy written by hand): everything from the
// scheme's "//" to the last "@" before the host goes.
std::string RedactUrls(std::string_view text, HiddenValues* hidden = nullptr);

// The value of header `name` as it may be shown: the authorisation headers
// keep their scheme ("bearer [PRIVATE DATA HIDDEN]"), cookies and headers of
// a secret name are hidden whole, and the URLs in any other are redacted.
std::string RedactHeader(std::string_view name, std::string_view value,
                         HiddenValues* hidden = nullptr);

// A text of any shape (a body without a declared type, a command-line word):
// JSON members; unless it is JSON, form fields and lines "NAME: value" or
// "NAME=value" of a secret name (a header line keeps its scheme as with
// RedactHeader); and the URLs in it.
std::string RedactText(std::string_view text, HiddenValues* hidden = nullptr);

// A body of `contentType` (may be empty): form fields and URLs for a form
// body, RedactText for any other.
std::string RedactBody(std::string_view contentType, std::string_view body,
                       HiddenValues* hidden = nullptr);

}  // namespace zorvit::trace
