/*
 * Checks that FakeScim answers reads from the clients a shared ScimRecord holds. It logs each
 * named call as "Method argument" in calls and each write in usersWritten or clientsWritten. A set
 * writeError becomes the write's error. General Request calls are answered from requestAnswer and
 * requestFailureStatus and logged in requests, apart from calls, and an unscripted one fails the
 * test.
 */
#include "fakes/fake_scim.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zorvit::fakes {
namespace {

using List = std::vector<std::string>;

TEST(FakeScimTest, KeepsRecordsAndAnswersAMissingOneAsTheServerDoes) {
  auto record = std::make_shared<ScimRecord>();
  uaa::Client kept;
  kept.ID = "kept";
  record->clients["kept"] = kept;
  // The record is shared, so the test keeps its pointer both to script answers and to read back
  // what the fake logged.
  FakeScim scim(record);

  EXPECT_EQ((*scim.GetClient("kept"))->ID, "kept");
  // A missing record is an empty optional inside a successful result, which is why the result is
  // dereferenced before has_value.
  EXPECT_FALSE(scim.GetClient("missing")->has_value());
  EXPECT_FALSE(scim.GetUser("bob")->has_value());
  EXPECT_EQ(scim.DeleteClient("missing").error(), "Invalid status response: 404. gone");
  uaa::User bob;
  bob.UserName = "bob";
  EXPECT_TRUE(scim.CreateUser(bob).ok());
  // What is written is recorded, not kept: the test decides what the server holds.
  EXPECT_FALSE(scim.GetUser("bob")->has_value());
  record->writeError = "Invalid status response: 409";
  // writeError is set after CreateUser, so it reaches only later writes, and PutClient returns
  // exactly that text.
  EXPECT_EQ(scim.PutClient(kept).error(), "Invalid status response: 409");

  // Each call is logged once and in order, including the second GetUser and the failing PutClient.
  EXPECT_EQ(record->calls,
            (List{"GetClient kept", "GetClient missing", "GetUser bob", "DeleteClient missing",
                  "CreateUser bob", "GetUser bob", "PutClient kept"}));
  ASSERT_EQ(record->usersWritten.size(), 1u);
  EXPECT_EQ(record->usersWritten[0].UserName, "bob");
  // The failing PutClient is still counted here.
  ASSERT_EQ(record->clientsWritten.size(), 1u);
}

TEST(FakeScimTest, AGeneralRequestIsAnsweredAsScriptedAndFailsTheTestUnscripted) {
  auto record = std::make_shared<ScimRecord>();
  FakeScim scim(record);
  // EXPECT_NONFATAL_FAILURE catches the test failure the unscripted request raises, while the
  // request itself still returns an error.
  EXPECT_NONFATAL_FAILURE(
      EXPECT_FALSE(scim.Request("DELETE", "/Groups/g1", std::nullopt, {}).error.ok()),
      "nobody expected the request DELETE /Groups/g1");

  record->requestAnswer = base::Ok();
  uaa::ScimResponse ok = scim.Request("PUT", "/Users/u1/password",
                                      json::OrderedJson{{"password", "pw"}}, {{"If-Match", "3"}});
  EXPECT_EQ(ok.status, 200);
  EXPECT_TRUE(ok.error.ok());
  record->requestAnswer = base::Error{"Invalid status response: 401. Bad credentials"};
  record->requestFailureStatus = 401;
  // With an error scripted, requestFailureStatus supplies the status.
  uaa::ScimResponse refused = scim.Request("PUT", "/Users/u1/password", std::nullopt, {});
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(refused.error.error(), "Invalid status response: 401. Bad credentials");

  // A request is logged as method, path, compact JSON body and bracketed headers; without a body
  // or headers the line ends in a space.
  EXPECT_EQ(record->requests,
            (List{"DELETE /Groups/g1 ", R"(PUT /Users/u1/password {"password":"pw"} [If-Match: 3])",
                  "PUT /Users/u1/password "}));
  EXPECT_TRUE(record->calls.empty());
}

}  // namespace
}  // namespace zorvit::fakes
