/*
 * Tests that FakeInfoClientFactory records every client made and every probe in `events`, passes
 * each one to `onEvent` in the same order, and answers both probes from `serverError`.
 */
#include "fakes/fake_info_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvit::fakes {
namespace {

using List = std::vector<std::string>;

TEST(FakeInfoClientTest, BothProbesGiveTheServersOneAnswerAndAreRecorded) {
  FakeInfoClientFactory info;
  List seen;
  info.onEvent = [&seen](const std::string& event) { seen.push_back(event); };
  info.passcodePrompt = "One Time Code";
  auto client = info.New("https://uaa.example.com", false, "/ca.pem");
  ASSERT_TRUE(client.ok());
  EXPECT_TRUE((*client)->Server().ok());
  EXPECT_EQ(*(*client)->PasscodePrompt(), "One Time Code");

  // As one GET of "/login" serves both, a server that fails fails both.
  info.serverError = base::Error{"Invalid status response: 503"};
  EXPECT_EQ((*client)->Server().error(), "Invalid status response: 503");
  EXPECT_EQ((*client)->PasscodePrompt().error(), "Invalid status response: 503");

  // A failing New records its event before returning the error, which gives the last expected
  // entry.
  info.newError = "open /ca.pem: no such file or directory";
  EXPECT_FALSE(info.New("https://uaa.example.com", false, "/ca.pem").ok());

  List expected{"info client https://uaa.example.com skip=false ca=/ca.pem",
                "probe",
                "probe for the passcode prompt",
                "probe",
                "probe for the passcode prompt",
                "info client https://uaa.example.com skip=false ca=/ca.pem"};
  EXPECT_EQ(info.events, expected);
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace zorvit::fakes
