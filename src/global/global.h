#pragma once
// The few process-wide values every other package reads: the name and version,
// the shell runner and the UI, the directories zorvit works in, the cache
// switch, and the identity of the current Cloud Foundry target.

#include <optional>
#include <string>

#include "base/process_value.h"
#include "build_settings.h"
#include "shell/shell.h"
#include "terminal/ui.h"

namespace zorvit::global {

inline constexpr const char* kName = "zorvit";
inline constexpr const char* kVersion = settings::kVersion;

// "zorvit-labs-VERSION-beta", the version text the application shows.
std::string VersionText();

struct Environment {
  // Where the Cloud Foundry tool keeps its ".cf" directory; may be empty.
  std::string CfHomeDir;
  // ~/.zorvit; empty when there is no home directory.
  std::string ConfigDir;
  // Lookups bypass the cache (ZORVIT_NO_CACHE).
  bool NoCache = false;
};

// The current Cloud Foundry target and user.
struct UserInfo {
  std::string API;
  std::string Name;
  std::string Org;
  std::string OrgGUID;
  std::string OrgURL;
  std::string Space;
  std::string SpaceGUID;
  std::string SpaceURL;

  // True when API, Name, Org, OrgURL, Space and SpaceURL are all set.
  bool IsValid() const;
  std::string GetAPIHash() const;
  std::string GetNameHash() const;
  std::string GetOrgHash() const;
  std::string GetSpaceHash() const;
};

Environment& Env();

// The shell runner and the UI, replaceable by tests.
extern base::ProcessValue<shell::Shell> Sh;
extern base::ProcessValue<terminal::UI> UI;

// The current user, once the cf layer has read it; none before.
std::optional<UserInfo>& CurrentUserInfo();

// MD5 of `text` in unpadded URL-safe base64: 22 characters usable as a file name.
std::string Md5Hash(const std::string& text);

// The user's home directory: HOME, else HOMEDRIVE+HOMEPATH, else USERPROFILE;
// empty when none is set. Computed once.
const std::string& HomeDir();

// Reads ZORVIT_NO_CACHE into Env().NoCache.
void ReadNoCache();

// Sets Env().CfHomeDir: CF_HOME when it names an existing entry (empty when it
// does not), else the home directory.
void SetCfHomeDir();

// Sets Env().ConfigDir to ~/.zorvit and creates it (0700); nothing without a home.
void PrepareConfigDir();

}  // namespace zorvit::global
