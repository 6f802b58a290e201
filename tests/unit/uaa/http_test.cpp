#include "uaa/http.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace zorvit::uaa {
namespace {

class TLSConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("zorvit-tls-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(TLSConfigTest, CAFileIsReadOnlyWhenVerifying) {
  auto skipped = NewTLSConfig(true, (dir_ / "missing.pem").string());
  ASSERT_TRUE(skipped.ok());
  EXPECT_TRUE(skipped->skipVerify);
  EXPECT_FALSE(skipped->roots);

  auto system = NewTLSConfig(false, "");
  ASSERT_TRUE(system.ok());
  EXPECT_FALSE(system->skipVerify);
  EXPECT_FALSE(system->roots);

  std::string path = (dir_ / "ca.pem").string();
  std::ofstream(path) << "-----BEGIN CERTIFICATE-----\nabc\n-----END CERTIFICATE-----\n";
  auto own = NewTLSConfig(false, path);
  ASSERT_TRUE(own.ok());
  EXPECT_EQ(*own->roots, "-----BEGIN CERTIFICATE-----\nabc\n-----END CERTIFICATE-----\n");
  EXPECT_EQ(own->rootsFile, path);
}

TEST_F(TLSConfigTest, UnreadableCAFileIsAnError) {
  std::string missing = (dir_ / "missing.pem").string();
  auto result = NewTLSConfig(false, missing);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(),
            "Cannot read the CA certificate file " + missing + ": No such file or directory");
  auto directory = NewTLSConfig(false, dir_.string());
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(directory.error(),
            "Cannot read the CA certificate file " + dir_.string() + ": Is a directory");
}

TEST(HttpClientTest, RefusesBeforeSending) {
  auto client = NewHttpClient(TLSConfig{});
  struct Case {
    HttpRequest request;
    std::string want;
  } cases[] = {
      {{"GET", "ftp://host/x", {}, std::nullopt},
       R"(Get "ftp://host/x": unsupported protocol scheme "ftp")"},
      {{"GET", "host/x", {}, std::nullopt}, R"(Get "host/x": unsupported protocol scheme "")"},
      // A password in the address never reaches a message.
      {{"GET", "ftp://admin:s3cret@host/x", {}, std::nullopt},
       R"(Get "ftp://[PRIVATE DATA HIDDEN]@host/x": unsupported protocol scheme "ftp")"},
      {{"GET", "ftp://admin:pa/ss@host/x?token=t", {}, std::nullopt},
       R"(Get "ftp://[PRIVATE DATA HIDDEN]@host/x?token=[PRIVATE DATA HIDDEN]": )"
       R"(unsupported protocol scheme "ftp")"},
      {{"POST", "https://host/x", {{"Authorization", "bearer a\r\nX-Evil: 1"}}, "body"},
       R"(Post "https://host/x": invalid header field "Authorization")"},
  };
  for (const auto& c : cases) {
    auto response = client->Do(c.request);
    ASSERT_FALSE(response.ok());
    EXPECT_EQ(response.error(), c.want);
  }
}

TEST(HttpResponseTest, HeaderLookupIgnoresCase) {
  HttpResponse response;
  response.headers = {{"content-type", "application/json"}, {"Content-Type", "text/plain"}};
  EXPECT_EQ(response.Header("Content-Type"), "application/json");
  EXPECT_EQ(response.Header("X-Missing"), "");
  EXPECT_EQ(InvalidStatusText(503), "Invalid status response: 503");
}

}  // namespace
}  // namespace zorvit::uaa
