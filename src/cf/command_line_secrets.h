#pragma once
// The secrets of a cf command line that only cf's own syntax tells, for the
// trace of every cf child process and for the crash report of `zorvit cf ...`
// (the generic rules of trace/redact.h find the rest: headers, JSON bodies,
// URLs, queries):
//
//   cf login -p PASSWORD, -pPASSWORD, --sso-passcode CODE   (and -p of any command)
//   cf auth USERNAME PASSWORD        also with --origin or --client-credentials
//   cf create-user USERNAME PASSWORD
//   cf create-service-broker / update-service-broker NAME USERNAME PASSWORD URL
//   cf set-env APP NAME VALUE        when NAME looks secret (trace::IsSecretName)

#include <string>
#include <vector>

#include "trace/redact.h"

namespace zorvit::cf {

// Hides them in `words`: words[0] the program, words[1] cf's command.
void HideCommandLineSecrets(std::vector<std::string>& words, trace::HiddenValues& hidden);

}  // namespace zorvit::cf
