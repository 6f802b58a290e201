#include "cf/curl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "base/files.h"
#include "fakes/fake_shell.h"
#include "global/global.h"

namespace zorvit::cf {
namespace {

using fakes::FakeShell;
using ::testing::ElementsAre;
using ::testing::StartsWith;

class CurlTest : public ::testing::Test {
 protected:
  CurlTest() : sh_(*shell_), replace_(global::Sh, std::move(shell_)) {}

  std::unique_ptr<FakeShell> shell_ = std::make_unique<FakeShell>();
  FakeShell& sh_;
  base::ScopedReplace<shell::Shell> replace_;
};

TEST_F(CurlTest, RunsCfCurlWithTraceOff) {
  sh_.PushOutput(R"({"resources":[]})");
  sh_.PushOutput(R"({"metadata":{"guid":"g"}})");
  sh_.PushOutput(R"({"metadata":{"guid":"a","url":"/v2/apps/a"},"entity":{"name":"x"}})");
  sh_.PushOutput("");

  Curl->GetItems("/v2/organizations");
  Curl->GetItem("/v2/spaces/s");
  Curl->PostItem("/v2/apps", R"({"name":"x","memory": 1})");
  (void)Curl->Delete("/v2/apps/a");

  const auto& calls = sh_.commands();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].Line(), "cf curl /v2/organizations");
  EXPECT_EQ(calls[1].Line(), "cf curl /v2/spaces/s");
  EXPECT_THAT(calls[2].args, ElementsAre("curl", "/v2/apps", "-X", "POST", "-d", StartsWith("@")));
  EXPECT_EQ(calls[3].Line(), "cf curl /v2/apps/a -X DELETE");
  for (const auto& call : calls) {
    EXPECT_EQ(call.env, (std::map<std::string, std::string>{{"CF_TRACE", "false"}}));
    EXPECT_FALSE(call.interactive);
    EXPECT_EQ(call.input, std::nullopt);
  }
  EXPECT_EQ(calls[0].mode, FakeShell::Mode::kUnmarshal);
  EXPECT_EQ(calls[2].mode, FakeShell::Mode::kOutput);
  EXPECT_EQ(calls[3].mode, FakeShell::Mode::kOutput);
}

// A body can hold a secret: it reaches cf in an owner-only file that is gone
// once the call returns, whatever its outcome.
TEST_F(CurlTest, PostsTheBodyThroughAPrivateFileRemovedAfterTheCall) {
  for (bool fails : {false, true}) {
    std::string file;
    std::string seen;
    mode_t mode = 0;
    sh_.SetHandler([&](const FakeShell::Call& call) -> FakeShell::Result {
      file = call.args.back().substr(1);
      struct stat info {};
      if (::stat(file.c_str(), &info) == 0) mode = info.st_mode & 0777;
      seen = base::ReadWholeFile(file).value_or("<unreadable>");
      if (fails) return {std::string(), std::string("exit status 1")};
      return {R"({"metadata":{"guid":"a"}})", std::nullopt};
    });
    auto [resource, error] =
        Curl->PostResource("/v2/service_instances", R"({"adminClientSecret":"s'3\"cret"})");
    EXPECT_EQ(seen, R"({"adminClientSecret":"s'3\"cret"})");
    EXPECT_EQ(mode, 0600u);
    EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(!error.ok(), fails);
  }
}

FakeShell::Result ok(std::string output) {
  return {std::move(output), std::nullopt};
}
FakeShell::Result failed(std::string error) {
  return {std::string(), std::move(error)};
}

// Each page names the next one; the lists are joined in page order, and a
// page that fails fails the whole list.
TEST_F(CurlTest, ListsFollowNextPages) {
  auto page = [](std::string names, std::string next) {
    std::string resources;
    for (char name : names) {
      if (!resources.empty()) resources += ",";
      resources += std::string(R"({"metadata":{"guid":"g"},"entity":{"name":")") + name + "\"}}";
    }
    return R"({"next_url":)" + next + R"(,"resources":[)" + resources + "]}";
  };
  auto names = [](const std::optional<ItemList>& items) {
    std::string out;
    for (const Item& item : items.value_or(ItemList{})) out += item.Name;
    return items ? out : "<absent>";
  };

  sh_.PushOutput(page("ab", R"("/v2/apps?page=2")"));
  sh_.PushOutput(page("c", R"("/v2/apps?page=3")"));
  sh_.PushOutput(page("d", "null"));
  EXPECT_EQ(names(Curl->GetItems("/v2/spaces/s/apps")), "abcd");
  EXPECT_THAT(sh_.Lines(), ElementsAre("cf curl /v2/spaces/s/apps", "cf curl /v2/apps?page=2",
                                       "cf curl /v2/apps?page=3"));

  sh_.PushOutput(page("ab", R"("/v2/apps?page=2")"));
  sh_.PushError("exit status 1");
  EXPECT_EQ(names(Curl->GetItems("/v2/spaces/s/apps")), "<absent>");

  // An empty or non-text next page, or one already read, ends the list.
  sh_.PushOutput(page("a", R"("")"));
  sh_.PushOutput(page("a", "7"));
  sh_.PushOutput(page("a", R"("/v2/x")"));
  EXPECT_EQ(names(Curl->GetItems("/v2/x")) + names(Curl->GetItems("/v2/x")) +
                names(Curl->GetItems("/v2/x")),
            "aaa");
  EXPECT_EQ(sh_.commands().size(), 8u);
}

TEST_F(CurlTest, ListsKeepAbsentAndEmptyApart) {
  struct Case {
    const char* name;
    FakeShell::Result run;
    std::optional<ItemList> want;
  } cases[] = {
      {"empty array", ok(R"({"total_results":0,"resources":[]})"), ItemList{}},
      {"missing resources", ok(R"({"total_results":0})"), std::nullopt},
      {"null resources", ok(R"({"resources":null})"), std::nullopt},
      {"error body", ok(R"({"error_code":"CF-X","description":"d","resources":[]})"), std::nullopt},
      {"not JSON", ok("<html>Bad Gateway</html>"), std::nullopt},
      {"run failed", failed("exit status 1"), std::nullopt},
      {"wrong member type", ok(R"({"resources":[{"entity":{"name":7}}]})"), std::nullopt},
      {"resources not an array", ok(R"({"resources":{}})"), std::nullopt},
      {"not an object", ok(R"(["a"])"), std::nullopt},
      {"label when the name is empty",
       ok(R"({"resources":[{"metadata":{"guid":"g1","url":"/v2/services/g1"},
            "entity":{"name":"","label":"zorvit-uaa"}},
           {"metadata":{"guid":"g2","url":"/v2/services/g2"},"entity":{"label":"zorvit-asset"}},
           {"metadata":{"guid":"g3"},"entity":{"name":"named","label":"l"}}]})"),
       ItemList{{"zorvit-uaa", "g1", "/v2/services/g1"},
                {"zorvit-asset", "g2", "/v2/services/g2"},
                {"named", "g3", ""}}},
      {"members matched without regard to case, unknown ones ignored",
       ok(R"({"Resources":[{"METADATA":{"Guid":"g","URL":"/v2/x/g","created_at":"t"},
            "Entity":{"Name":"n","memory":1024}}],"total_pages":1})"),
       ItemList{{"n", "g", "/v2/x/g"}}},
      {"trailing output after the value", ok(R"({"resources":[]} trailing)"), ItemList{}},
  };
  for (const auto& c : cases) {
    sh_.Push(c.run);
    EXPECT_EQ(Curl->GetItems("/v2/stacks"), c.want) << c.name;
  }
}

TEST_F(CurlTest, SingleResource) {
  sh_.PushOutput(R"({"metadata":{"guid":"b","url":"/v2/service_bindings/b"},
                     "entity":{"credentials":{"uri":"https://uaa","n":1},"service_url":"/v2/services/s"}})");
  auto resource = Curl->GetResource("/v2/service_bindings/b");
  ASSERT_TRUE(resource.has_value());
  EXPECT_EQ(resource->Metadata.URL, "/v2/service_bindings/b");
  EXPECT_EQ(resource->Entity.Credentials, json::Json::parse(R"({"uri":"https://uaa","n":1})"));
  EXPECT_EQ(resource->Entity.ServiceURL, "/v2/services/s");

  sh_.PushOutput(R"({"error_code":"CF-AppNotFound","description":"The app could not be found"})");
  EXPECT_EQ(Curl->GetItem("/v2/apps/x"), std::nullopt);
  sh_.PushError("exit status 1");
  EXPECT_EQ(Curl->GetResource("/v2/apps/x"), std::nullopt);
}

TEST_F(CurlTest, PostReportsEachKindOfError) {
  sh_.PushOutput(R"({"metadata":{"guid":"a","url":"/v2/apps/a"},"entity":{"name":"app"}})");
  auto created = Curl->PostItem("/v2/apps", "{}");
  ASSERT_TRUE(created.ok()) << created.error();
  EXPECT_EQ(*created, (Item{"app", "a", "/v2/apps/a"}));

  // The Cloud Controller's refusal: the resource as decoded, and its description.
  sh_.PushOutput(R"({"code":60002,"description":"The service instance name is taken: x",
                     "error_code":"CF-ServiceInstanceNameTaken"})");
  auto [refused, refusal] = Curl->PostResource("/v2/service_instances", "{}");
  ASSERT_FALSE(refusal.ok());
  EXPECT_EQ(refusal.error(), "The service instance name is taken: x");
  EXPECT_EQ(refused.ErrorCode, "CF-ServiceInstanceNameTaken");

  sh_.PushOutput(R"({"error_code":"CF-X","description":"no"})");
  auto item = Curl->PostItem("/v2/apps", "{}");
  ASSERT_FALSE(item.ok());
  EXPECT_EQ(item.error(), "no");

  sh_.PushError("exit status 1");
  auto [_, runError] = Curl->PostResource("/v2/apps", "{}");
  ASSERT_FALSE(runError.ok());
  EXPECT_EQ(runError.error(), "exit status 1");

  // Output that is not JSON, or JSON that no value holds (a number beyond a
  // double, nesting too deep to copy), is the decoder's error even when cf
  // exits with 0.
  std::string deep = std::string(20000, '[') + std::string(20000, ']');
  for (const std::string& output :
       {std::string("<html>Bad Gateway</html>"), std::string(), std::string(R"({"a":1} trailing)"),
        std::string(R"({"entity":{"credentials":{"a":1e999}}})"), deep}) {
    sh_.PushOutput(output);
    auto [resource, decodeError] = Curl->PostResource("/v2/apps", "{}");
    ASSERT_FALSE(decodeError.ok()) << output.substr(0, 50);
    EXPECT_FALSE(decodeError.error().empty());
    EXPECT_EQ(decodeError.error().find("[json.exception"), std::string::npos)
        << decodeError.error();
  }
}

// A member of the wrong type fails the create, yet what decoded is returned
// with the error; bad content in JSON the parser otherwise refuses whole (an
// out-of-range number, a lone surrogate) fails only its own field.
TEST_F(CurlTest, PostKeepsWhatDecodedBeforeAFault) {
  struct Case {
    const char* output;
    bool fails;
    const char* guid;
    const char* name;
  } cases[] = {
      {R"({"metadata":{"guid":"a","url":7},"entity":{"name":"app"}})", true, "a", "app"},
      {R"({"metadata":{"guid":"a"},"entity":{"name":1e999,"label":"l"}})", true, "a", ""},
      {R"({"metadata":{"guid":"a","n":-1e999},"entity":{"name":"x\ud800"}})", false, "a",
       "x\uFFFD"},
      // Credentials are kept whole, but a number no reader can use fails them.
      {R"({"metadata":{"guid":"a"},"entity":{"name":"s","credentials":{"n":[1e999]}}})", true, "a",
       "s"},
  };
  for (const auto& c : cases) {
    sh_.PushOutput(c.output);
    auto [resource, error] = Curl->PostResource("/v2/apps", "{}");
    EXPECT_EQ(!error.ok(), c.fails) << c.output;
    EXPECT_EQ(resource.Metadata.GUID, c.guid) << c.output;
    EXPECT_EQ(resource.Entity.Name, c.name) << c.output;
  }
}

TEST_F(CurlTest, DeleteLooksOnlyAtTheRun) {
  sh_.PushOutput(R"({"error_code":"CF-AppNotFound","description":"gone"})");
  EXPECT_TRUE(Curl->Delete("/v2/apps/a").ok());
  sh_.PushError("exit status 1");
  auto error = Curl->Delete("/v2/apps/a");
  ASSERT_FALSE(error.ok());
  EXPECT_EQ(error.error(), "exit status 1");
}

}  // namespace
}  // namespace zorvit::cf
