#include "global/global.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvit::global {
namespace {

TEST(Md5HashTest, UrlSafeUnpaddedBase64OfTheDigest) {
  struct Case {
    std::string text, want;
  } cases[] = {
      // The digest of no bytes, d41d8cd98f00b204e9800998ecf8427e.
      {"", "1B2M2Y8AsgTpgAmY7PhCfg"},
      // 90 01 50 98 3c d2 4f b0 d6 96 3f 7d 28 e1 7f 72: its "/" becomes "_".
      {"abc", "kAFQmDzST7DWlj99KOF_cg"},
      {"https://api.example.com", "dGpLTyZfylCdngyf2xEmRg"},
  };
  for (const auto& c : cases) EXPECT_EQ(Md5Hash(c.text), c.want) << c.text;
}

TEST(Md5HashTest, AlwaysAFileName) {
  for (const std::string& text :
       std::vector<std::string>{"", "a", "org with spaces", "日本", std::string(1000, 'x')}) {
    std::string hash = Md5Hash(text);
    EXPECT_EQ(hash.size(), 22u) << text;
    EXPECT_EQ(hash.find_first_of("+/="), std::string::npos) << hash;
  }
}

}  // namespace
}  // namespace zorvit::global
