#include "global/global.h"

#include <md5.h>
#include <sys/stat.h>
#include <cerrno>

#include <filesystem>

#include "base/base64.h"
#include "base/format.h"
#include "base/strings.h"

namespace zorvit::global {

namespace {

// Everything zorvit does with Cloud Foundry runs `cf`; without it the commands
// fail with their usual words, and this line says why.
std::unique_ptr<shell::Shell> NewSh() {
  return shell::NewGoShell(
      {{"cf", base::Sprintf("%s: cf was not found on PATH; install the Cloud Foundry CLI: %s",
                            kName, settings::kCfCliDownloadUrl)}});
}

}  // namespace

base::ProcessValue<shell::Shell> Sh{&NewSh};
base::ProcessValue<terminal::UI> UI{&terminal::NewTerminalUI};

std::string VersionText() {
  return base::Sprintf("zorvit-labs-%s-beta", kVersion);
}

Environment& Env() {
  static Environment env;
  return env;
}

std::optional<UserInfo>& CurrentUserInfo() {
  static std::optional<UserInfo> info;
  return info;
}

bool UserInfo::IsValid() const {
  return !API.empty() && !Name.empty() && !Org.empty() && !OrgURL.empty() && !Space.empty() &&
         !SpaceURL.empty();
}

std::string UserInfo::GetAPIHash() const {
  return Md5Hash(API);
}
std::string UserInfo::GetNameHash() const {
  return Md5Hash(Name);
}
std::string UserInfo::GetOrgHash() const {
  return Md5Hash(Org);
}
std::string UserInfo::GetSpaceHash() const {
  return Md5Hash(Space);
}

std::string Md5Hash(const std::string& text) {
  unsigned char digest[MD5_DIGEST_LENGTH];
  MD5_CTX context;
  MD5Init(&context);
  MD5Update(&context, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  MD5Final(digest, &context);
  return base::EncodeBase64URL(
      std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

const std::string& HomeDir() {
  static const std::string home = [] {
    std::string value = base::GetEnv("HOME");
    if (!value.empty()) return value;
    std::string drive = base::GetEnv("HOMEDRIVE"), path = base::GetEnv("HOMEPATH");
    if (!drive.empty() && !path.empty()) return drive + path;
    return base::GetEnv("USERPROFILE");
  }();
  return home;
}

void ReadNoCache() {
  Env().NoCache = base::ParseBool(base::GetEnv("ZORVIT_NO_CACHE")).value_or(false);
}

void SetCfHomeDir() {
  std::string cfHome = base::GetEnv("CF_HOME");
  if (cfHome.empty()) {
    Env().CfHomeDir = HomeDir();
    return;
  }
  struct stat info;
  // Only a path that is known not to exist is dropped; any other doubt keeps it.
  bool missing = ::stat(cfHome.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
  Env().CfHomeDir = missing ? "" : cfHome;
}

void PrepareConfigDir() {
  const std::string& home = HomeDir();
  if (home.empty()) return;
  Env().ConfigDir = (std::filesystem::path(home) / ".zorvit").string();
  std::error_code ignored;
  // The directory will hold tokens: owner only, whatever the umask would make of it.
  if (std::filesystem::create_directories(Env().ConfigDir, ignored)) {
    ::chmod(Env().ConfigDir.c_str(), 0700);
  }
}

}  // namespace zorvit::global
