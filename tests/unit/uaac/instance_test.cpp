#include "uaac/instance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "targets_test_env.h"

namespace zorvit::uaac {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FetchInstanceTest : public testing::TargetsTest {
 protected:
  static Target loggedInThrough(const std::string& cfURL) {
    Target target;
    target.TargetURL = "https://uaa.example.com";
    target.CfInstanceURL = cfURL;
    return target;
  }
};

// Files written by earlier versions keep the instance's v2 path: only its
// GUID is used, and the instance is asked for at its v3 path.
TEST_F(FetchInstanceTest, ByTheGUIDAtTheEndOfAV2OrV3Path) {
  answerInstance("i1", "uaa-one");
  for (const char* cfURL : {"/v3/service_instances/i1", "/v2/service_instances/i1",
                            "/v2/service_instances/i1?inline-relations-depth=1"}) {
    curl_->asked.clear();
    EXPECT_EQ(FetchInstance(loggedInThrough(cfURL)),
              (cf::Item{"uaa-one", "i1", "/v3/service_instances/i1"}))
        << cfURL;
    EXPECT_THAT(curl_->asked, ElementsAre("/v3/service_instances/i1")) << cfURL;
  }
  // A login stores the path that is asked for.
  EXPECT_EQ(InstancePath("i1"), "/v3/service_instances/i1");
}

TEST_F(FetchInstanceTest, NothingWithoutAGUIDOrAnAnswer) {
  EXPECT_EQ(FetchInstance(loggedInThrough("")), std::nullopt);
  EXPECT_EQ(FetchInstance(loggedInThrough("/")), std::nullopt);
  EXPECT_THAT(curl_->asked, IsEmpty());
  answerInstance("i2", std::nullopt);
  EXPECT_EQ(FetchInstance(loggedInThrough("/v3/service_instances/i2")), std::nullopt);
}

// With a cf target, the instance is asked for once while the service
// instances' lists are fresh.
TEST_F(FetchInstanceTest, KeptForTheServiceInstancesTimeOut) {
  SetCurrentUser(TargetedUser());
  answerInstance("i1", "uaa-one");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(FetchInstance(loggedInThrough("/v2/service_instances/i1"))->Name, "uaa-one");
  }
  EXPECT_THAT(curl_->asked, ElementsAre("/v3/service_instances/i1"));
}

}  // namespace
}  // namespace zorvit::uaac
