/*
 * Tests the Curl client, which runs `cf curl` through the global shell and decodes what it prints.
 * Each test installs a FakeShell that records every command and answers with queued results or
 * with a handler. Reads (GetItems, GetItem, GetResource, GetResources) run plain `cf curl` and
 * follow v3 pagination. Writes (PostItem, PostResource, Delete) run `cf curl -i`, pass a body
 * through a temporary file, and are judged by status, Location and body. The tests check absent
 * against empty lists, refused next links, error bodies, and what a partly failed decode still
 * returns.
 */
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
  // Members are set up in the order they are declared: shell_ is made first, sh_ binds to the fake
  // it owns, and only then does replace_ take the pointer, leaving shell_ empty while sh_ still
  // names the fake now held by replace_.
  CurlTest() : sh_(*shell_), replace_(global::Sh, std::move(shell_)) {}

  std::unique_ptr<FakeShell> shell_ = std::make_unique<FakeShell>();
  FakeShell& sh_;
  base::ScopedReplace<shell::Shell> replace_;
};

// A run that succeeded and printed this output.
FakeShell::Result ok(std::string output) {
  return {std::move(output), std::nullopt};
}
// A run that failed with this error and printed nothing.
FakeShell::Result failed(std::string error) {
  return {std::string(), std::move(error)};
}

// What `cf curl -i` prints: the status line and headers as Go writes them
// (CR LF, headers in byte order), an empty line, the body, and the newline cf
// adds after it.
std::string withHeaders(const std::string& status, const std::string& headers,
                        const std::string& body) {
  // For example, withHeaders("201 Created", "", "{}") gives "HTTP/1.1 201
  // Created\r\nX-Vcap-Request-Id: 1f7c::2b9e\r\n\r\n{}\n". Headers passed in come before the
  // request-id header.
  return "HTTP/1.1 " + status + "\r\n" + headers + "X-Vcap-Request-Id: 1f7c::2b9e\r\n\r\n" + body +
         "\n";
}

// The router's answer to an unknown route: plain text with no status line and no JSON.
const char* const kPlainNotFound =
    "404 Not Found: Requested route ('api.example.com') does not exist.";

// A page of a v3 list: resources named by the letters of `names`, and the
// next page's link (JSON: a {"href": ...} object or null).
std::string page(const std::string& names, const std::string& next) {
  // For example, page("ab", "null") holds resources g-a and g-b with self links under /v3/apps and
  // no next page. total_results and the first link are fixed text and do not match the resources.
  std::string resources;
  for (char name : names) {
    if (!resources.empty()) resources += ",";
    resources += std::string(R"({"guid":"g-)") + name + R"(","name":")" + name +
                 R"(","links":{"self":{"href":"https://api.example.com/v3/apps/g-)" + name +
                 R"("}}})";
  }
  return R"({"pagination":{"total_results":9,"total_pages":3,)"
         R"("first":{"href":"https://api.example.com/v3/apps?page=1&per_page=5000"},)"
         R"("next":)" +
         next + R"(,"previous":null},"resources":[)" + resources + "]}";
}

std::string names(const std::optional<ItemList>& items) {
  // "<absent>" tells a list that failed apart from an empty one, which gives "".
  if (!items) return "<absent>";
  std::string out;
  for (const Item& item : *items) out += item.Name;
  return out;
}

std::string nextLink(const std::string& href) {
  // For example, nextLink("/v3/x") gives {"href":"/v3/x"}.
  return R"({"href":")" + href + R"("})";
}

TEST_F(CurlTest, RunsCfCurlWithTraceOffAndWritesWithHeaders) {
  // Four queued outputs answer the four calls in order; the results themselves are not checked
  // here.
  sh_.PushOutput(page("", "null"));
  sh_.PushOutput(R"({"guid":"s","name":"dev"})");
  sh_.PushOutput(withHeaders("201 Created", "", R"({"guid":"a","name":"x"})"));
  sh_.PushOutput(
      withHeaders("202 Accepted", "Location: https://api.example.com/v3/jobs/j\r\n", ""));

  (void)Curl->GetItems("/v3/organizations?per_page=5000");
  (void)Curl->GetItem("/v3/spaces/s");
  (void)Curl->PostItem("/v3/apps", R"({"name":"x"})");
  (void)Curl->Delete("/v3/apps/a");

  const auto& calls = sh_.commands();
  ASSERT_EQ(calls.size(), 4u);
  // Reads pass the path as the only argument after curl.
  EXPECT_EQ(calls[0].Line(), "cf curl /v3/organizations?per_page=5000");
  EXPECT_EQ(calls[1].Line(), "cf curl /v3/spaces/s");
  // A POST adds -i and -X POST, and hands the body over as "@" followed by a file path.
  EXPECT_THAT(calls[2].args,
              ElementsAre("curl", "-i", "/v3/apps", "-X", "POST", "-d", StartsWith("@")));
  EXPECT_EQ(calls[3].Line(), "cf curl -i /v3/apps/a -X DELETE");
  for (const auto& call : calls) {
    // Every call runs with CF_TRACE=false only, no input and no terminal.
    EXPECT_EQ(call.env, (std::map<std::string, std::string>{{"CF_TRACE", "false"}}));
    EXPECT_FALSE(call.interactive);
    EXPECT_EQ(call.input, std::nullopt);
  }
  // A list read is decoded as JSON by the shell (kUnmarshal), while writes take the raw output,
  // since it holds status and headers.
  EXPECT_EQ(calls[0].mode, FakeShell::Mode::kUnmarshal);
  EXPECT_EQ(calls[2].mode, FakeShell::Mode::kOutput);
  EXPECT_EQ(calls[3].mode, FakeShell::Mode::kOutput);
}

// A body can hold a secret: it reaches cf in an owner-only file that is gone
// once the call returns, whatever its outcome.
TEST_F(CurlTest, PostsTheBodyThroughAPrivateFileRemovedAfterTheCall) {
  // Runs once with a good answer and once with a failed run, so the file must be gone in both
  // cases.
  for (bool fails : {false, true}) {
    std::string file;
    std::string seen;
    mode_t mode = 0;
    sh_.SetHandler([&](const FakeShell::Call& call) -> FakeShell::Result {
      // The handler runs while the file still exists; the "@" is dropped to get its path.
      file = call.args.back().substr(1);
      struct stat info {};
      if (::stat(file.c_str(), &info) == 0) mode = info.st_mode & 0777;
      // The body must reach the file byte for byte, quotes included.
      seen = base::ReadWholeFile(file).value_or("<unreadable>");
      if (fails) return failed("exit status 1");
      return ok(withHeaders("201 Created", "", R"({"guid":"a"})"));
    });
    auto [resource, error] =
        Curl->PostResource("/v3/service_instances", R"({"adminClientSecret":"s'3\"cret"})");
    EXPECT_EQ(seen, R"({"adminClientSecret":"s'3\"cret"})");
    EXPECT_EQ(mode, 0600u);
    EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(!error.ok(), fails);
  }
}

// Each page names the next by an absolute link, which is asked for as its
// path; the pages are joined in order, and a page that fails fails the list.
TEST_F(CurlTest, ListsFollowNextPages) {
  // Three pages. Each next link is absolute but is asked for as its path alone, and the names are
  // joined in page order.
  sh_.PushOutput(page("ab", nextLink("https://api.example.com/v3/apps?page=2&per_page=5000")));
  sh_.PushOutput(page("c", nextLink("https://api.example.com/v3/apps?page=3&per_page=5000")));
  sh_.PushOutput(page("d", "null"));
  EXPECT_EQ(names(Curl->GetItems("/v3/apps?per_page=5000")), "abcd");
  EXPECT_THAT(sh_.Lines(),
              ElementsAre("cf curl /v3/apps?per_page=5000", "cf curl /v3/apps?page=2&per_page=5000",
                          "cf curl /v3/apps?page=3&per_page=5000"));

  sh_.PushOutput(page("ab", nextLink("https://api.example.com/v3/apps?page=2&per_page=5000")));
  // The second run fails, so the whole list is absent even though the first page decoded.
  sh_.PushError("exit status 1");
  EXPECT_EQ(names(Curl->GetItems("/v3/apps?per_page=5000")), "<absent>");

  // A page may also fail with an answer: the router's, or the Cloud Controller's errors.
  sh_.PushOutput(page("ab", nextLink("https://api.example.com/v3/apps?page=2&per_page=5000")));
  // The router's plain-text 404, printed as output, also fails the list.
  sh_.PushOutput(kPlainNotFound);
  EXPECT_EQ(names(Curl->GetItems("/v3/apps?per_page=5000")), "<absent>");
  sh_.PushOutput(page("ab", nextLink("https://api.example.com/v3/apps?page=2&per_page=5000")));
  // An "errors" body on a later page fails the list the same way.
  sh_.PushOutput(R"({"errors":[{"code":10005,"title":"CF-BadQueryParameter","detail":"no"}]})");
  EXPECT_EQ(names(Curl->GetItems("/v3/apps?per_page=5000")), "<absent>");
}

TEST_F(CurlTest, ResourcesOfEveryPageComeWithTheirPlan) {
  auto instance = [](const char* name, const char* plan) {
    return std::string(R"({"guid":"g-)") + name + R"(","name":")" + name +
           R"(","type":"managed","relationships":{"space":{"data":{"guid":"dev"}},)"
           R"("service_plan":{"data":{"guid":")" +
           plan + R"("}}}})";
  };
  sh_.PushOutput(
      R"({"pagination":{"next":{"href":"https://api.example.com/v3/service_instances?page=2"}},)"
      R"("resources":[)" +
      instance("a", "p1") + "]}");
  sh_.PushOutput(R"({"pagination":{"next":null},"resources":[)" + instance("b", "p2") + "]}");
  auto found = Curl->GetResources("/v3/service_instances?per_page=5000");
  ASSERT_TRUE(found);
  ASSERT_EQ(found->size(), 2u);
  EXPECT_EQ((*found)[0].Name, "a");
  EXPECT_EQ((*found)[0].ServicePlanGUID, "p1");
  EXPECT_EQ((*found)[1].GUID, "g-b");
  EXPECT_EQ((*found)[1].ServicePlanGUID, "p2");
}

// A list that cannot be read whole is no list: a next page that comes round
// again would never end, and one that is no v3 path could lead anywhere.
TEST_F(CurlTest, ANextPageThatCannotBeFollowedLeavesNoList) {
  // The first page's own path, a v2 path, a path outside /v3, a bare host, a ".." escape, a link
  // with a space and extra words, and a dash-led word are each refused before any second request.
  const char* const nexts[] = {
      "https://api.example.com/v3/apps?per_page=5000",  // the first page again
      "https://api.example.com/v2/apps?page=2",
      "https://api.example.com/apps?page=2",
      "https://api.example.com",
      "/v3/../v2/apps?page=2",
      "https://api.example.com/v3/apps?page=2 -o /tmp/x",
      "-X",
  };
  for (const char* next : nexts) {
    // Only the first request is answered with the bad link; any other is answered with a final
    // page, so a followed link would show up as an extra command.
    sh_.SetHandler([&](const FakeShell::Call& call) {
      return ok(call.args[1] == "/v3/apps?per_page=5000" ? page("a", nextLink(next))
                                                         : page("b", "null"));
    });
    // The count before the call, since the fake keeps every command of the test.
    std::size_t before = sh_.commands().size();
    EXPECT_EQ(names(Curl->GetItems("/v3/apps?per_page=5000")), "<absent>") << next;
    // Nothing past the first page was asked for.
    EXPECT_EQ(sh_.commands().size(), before + 1) << next;
  }
}

// A second page that comes round again, after others, also ends with nothing.
TEST_F(CurlTest, APageComingRoundAfterOthersLeavesNoList) {
  // Page 2 comes round again after page 3: the repeat is noticed though it is not the first page,
  // and it is not asked for again, leaving three commands.
  sh_.PushOutput(page("a", nextLink("https://api.example.com/v3/apps?page=2")));
  sh_.PushOutput(page("b", nextLink("https://api.example.com/v3/apps?page=3")));
  sh_.PushOutput(page("c", nextLink("https://api.example.com/v3/apps?page=2")));
  EXPECT_EQ(names(Curl->GetItems("/v3/apps?per_page=5000")), "<absent>");
  EXPECT_EQ(sh_.commands().size(), 3u);
}

TEST_F(CurlTest, ListsKeepAbsentAndEmptyApart) {
  // "resources": [] with or without pagination is an empty list. Missing or null resources, any
  // "errors" member (even beside resources or without a title), plain text, HTML, a failed run, a
  // member of the wrong type, and a page with no resources that names a next page give no list.
  // Members match without regard to case and unknown ones are ignored. A self link keeps only its
  // v3 path; a v2 or null self link gives an empty URL. Text after the JSON value is ignored here.
  struct Case {
    const char* name;
    FakeShell::Result run;
    std::optional<ItemList> want;
  } cases[] = {
      {"empty array", ok(page("", "null")), ItemList{}},
      {"no pagination", ok(R"({"resources":[]})"), ItemList{}},
      {"missing resources", ok(R"({"pagination":{"total_results":0,"next":null}})"), std::nullopt},
      {"null resources", ok(R"({"resources":null})"), std::nullopt},
      {"errors body",
       ok(R"({"errors":[{"code":10002,"title":"CF-NotAuthenticated","detail":"d"}]})"),
       std::nullopt},
      {"errors beside resources",
       ok(R"({"errors":[{"code":1,"title":"CF-X","detail":"d"}],"resources":[]})"), std::nullopt},
      {"an error without a title", ok(R"({"errors":[{"detail":"d"}],"resources":[]})"),
       std::nullopt},
      {"router's plain-text 404", ok(kPlainNotFound), std::nullopt},
      {"HTML", ok("<html>Bad Gateway</html>"), std::nullopt},
      {"run failed", failed("exit status 1"), std::nullopt},
      {"wrong member type", ok(R"({"resources":[{"name":7}]})"), std::nullopt},
      {"next href not a text", ok(R"({"pagination":{"next":{"href":7}},"resources":[]})"),
       std::nullopt},
      {"errors not an array", ok(R"({"errors":{},"resources":[]})"), std::nullopt},
      {"resources not an array", ok(R"({"resources":{}})"), std::nullopt},
      {"not an object", ok(R"(["a"])"), std::nullopt},
      {"a page without resources that names another",
       ok(R"({"pagination":{"next":{"href":"/v3/stacks?page=2"}}})"), std::nullopt},
      {"v3 resources", ok(R"({"pagination":{"total_results":2,"next":null},"resources":[
            {"guid":"g1","name":"cflinuxfs4","created_at":"2026-01-01T00:00:00Z",
             "metadata":{"labels":{},"annotations":{}},
             "links":{"self":{"href":"https://api.example.com/v3/stacks/g1"}}},
            {"guid":"g2","name":"windows","links":{"self":{"href":"/v3/stacks/g2"}}}]})"),
       ItemList{{"cflinuxfs4", "g1", "/v3/stacks/g1"}, {"windows", "g2", "/v3/stacks/g2"}}},
      {"a self link that is no v3 path gives no URL", ok(R"({"resources":[{"guid":"g","name":"n",
            "links":{"self":{"href":"https://api.example.com/v2/stacks/g"}}},
           {"guid":"h","name":"m","links":{"self":null}}]})"),
       ItemList{{"n", "g", ""}, {"m", "h", ""}}},
      {"members matched without regard to case, unknown ones ignored",
       ok(R"({"Resources":[{"GUID":"g","Name":"n","memory":1024,
            "Links":{"Self":{"HREF":"https://api.example.com/v3/x/g","method":"GET"}}}],
           "Pagination":{"Total_Results":1,"Next":null}})"),
       ItemList{{"n", "g", "/v3/x/g"}}},
      {"trailing output after the value", ok(R"({"resources":[]} trailing)"), ItemList{}},
  };
  for (const auto& c : cases) {
    // One result per case, used by the single call that follows.
    sh_.Push(c.run);
    EXPECT_EQ(Curl->GetItems("/v3/stacks?per_page=5000"), c.want) << c.name;
  }
}

TEST_F(CurlTest, SingleResourcesInTheirV3Shapes) {
  sh_.PushOutput(R"({"credentials":{"uri":"https://uaa","n":1},"syslog_drain_url":null,
                     "volume_mounts":[]})");
  auto details = Curl->GetResource("/v3/service_credential_bindings/b/details");
  ASSERT_TRUE(details.has_value());
  // The binding's credentials are kept as a whole JSON value; other members are ignored.
  EXPECT_EQ(details->Credentials, json::Json::parse(R"({"uri":"https://uaa","n":1})"));

  sh_.PushOutput(R"({"guid":"i1","name":"my-uaa","type":"managed",
                     "last_operation":{"type":"create","state":"succeeded"},
                     "relationships":{"space":{"data":{"guid":"dev"}},
                                      "service_plan":{"data":{"guid":"free"}}},
                     "links":{"self":{"href":"https://api.example.com/v3/service_instances/i1"}}})");
  auto instance = Curl->GetResource("/v3/service_instances/i1");
  ASSERT_TRUE(instance.has_value());
  EXPECT_EQ(instance->ServicePlanGUID, "free");
  // State comes from the resource's own "state", not from last_operation.
  EXPECT_EQ(instance->State, "");  // the last operation's state is not the job's
  // The item takes name and GUID, and its URL is the path of the self link.
  EXPECT_EQ(Curl->GetItemFromResource(*instance),
            (Item{"my-uaa", "i1", "/v3/service_instances/i1"}));

  // A failed job is a resource carrying errors, each detail kept in order.
  sh_.PushOutput(R"({"guid":"j1","operation":"service_instance.create","state":"FAILED",
                     "errors":[{"code":10009,"title":"CF-UnableToPerform","detail":"first"},
                               {"code":10001,"title":"CF-ServiceBrokerBadResponse","detail":"second"}],
                     "warnings":[],"links":{"self":{"href":"https://api.example.com/v3/jobs/j1"}}})");
  auto job = Curl->GetResource("/v3/jobs/j1");
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(job->State, "FAILED");
  // ErrorCode and ErrorDescription come from the first error; ErrorDetails keeps every detail in
  // order.
  EXPECT_EQ(job->ErrorCode, "CF-UnableToPerform");
  EXPECT_EQ(job->ErrorDescription, "first");
  EXPECT_THAT(job->ErrorDetails, ElementsAre("first", "second"));
}

TEST_F(CurlTest, AnErrorOrNoJSONIsNoResource) {
  // An errors body, even one without a title, plain text, HTML, a guid of the wrong type, and a
  // failed run each give no item.
  for (const FakeShell::Result& run : {
           ok(R"({"errors":[{"code":10010,"title":"CF-ResourceNotFound",
                             "detail":"Service instance not found"}]})"),
           ok(R"({"errors":[{"detail":"no title"}]})"),
           ok(kPlainNotFound),
           ok("<html><body>502 Bad Gateway</body></html>"),
           ok(R"({"guid":7})"),
           failed("exit status 1"),
       }) {
    sh_.Push(run);
    EXPECT_EQ(Curl->GetItem("/v3/service_instances/x"), std::nullopt) << run.output;
  }
}

// `cf curl -i` shows the status and headers: a write is judged by them, a
// 202 naming the job that goes on with it in Location.
TEST_F(CurlTest, WritesAreJudgedByTheirStatusAndHeaders) {
  const std::string job = "Location: https://api.example.com/v3/jobs/j1\r\n";
  const std::string json = "Content-Type: application/json; charset=utf-8\r\n";
  // An empty error means the write must succeed; jobURL is the path taken from Location. A 202
  // without a usable v3 Location is refused. A refusal with errors reports the first detail; one
  // without reports its status. Output without status and headers has no status. A failed run
  // passes its own error text through.
  struct Case {
    const char* name;
    FakeShell::Result run;
    std::string error;  // empty: none
    std::string guid;
    std::string jobURL;
  } cases[] = {
      {"201 with the resource", ok(withHeaders("201 Created", json, R"({"guid":"a","name":"x"})")),
       "", "a", ""},
      {"202 with its job", ok(withHeaders("202 Accepted", job, "")), "", "", "/v3/jobs/j1"},
      {"a header name in any case",
       ok(withHeaders("202 Accepted", "location:  /v3/jobs/j2 \r\n", "")), "", "", "/v3/jobs/j2"},
      {"LF line ends", ok("HTTP/1.1 202 Accepted\nLocation: /v3/jobs/j3\n\n"), "", "",
       "/v3/jobs/j3"},
      {"an interim 100 Continue first",
       ok("HTTP/1.1 100 Continue\r\n\r\n" + withHeaders("201 Created", json, R"({"guid":"c"})")),
       "", "c", ""},
      {"204 without a body", ok(withHeaders("204 No Content", "", "")), "", "", ""},
      {"202 naming no job", ok(withHeaders("202 Accepted", json, "")),
       "The Cloud Controller named no job to follow", "", ""},
      {"202 naming a job that is no v3 path",
       ok(withHeaders("202 Accepted", "Location: https://api.example.com/v2/jobs/j1\r\n", "")),
       "The Cloud Controller named no job to follow", "", ""},
      {"4xx with errors",
       ok(withHeaders("422 Unprocessable Entity", json,
                      R"({"errors":[{"detail":"The service instance name is taken: x",)"
                      R"("title":"CF-UnprocessableEntity","code":10008},)"
                      R"({"detail":"and another","title":"CF-X","code":1}]})")),
       "The service instance name is taken: x", "", ""},
      {"4xx with a body that names no error",
       ok(withHeaders("403 Forbidden", json, R"({"description":"no"})")),
       "The Cloud Controller answered HTTP 403", "", ""},
      {"5xx without a body", ok(withHeaders("502 Bad Gateway", "", "")),
       "The Cloud Controller answered HTTP 502", "", ""},
      {"no status line: the answer without headers", ok(R"({"guid":"a"})"),
       "The Cloud Controller's answer has no HTTP status", "", ""},
      {"headers that never end", ok("HTTP/1.1 201 Created\r\nContent-Type: x\r\n"),
       "The Cloud Controller's answer has no HTTP status", "", ""},
      {"run failed", failed("exit status 1"), "exit status 1", "", ""},
  };
  // Each case is run through both PostResource and Delete, which must judge it alike.
  for (const auto& c : cases) {
    sh_.Push(c.run);
    auto [resource, error] = Curl->PostResource("/v3/service_instances", "{}");
    EXPECT_EQ(error.ok() ? "" : error.error(), c.error) << c.name;
    EXPECT_EQ(resource.GUID, c.guid) << c.name;
    EXPECT_EQ(resource.JobURL, c.jobURL) << c.name;

    sh_.Push(c.run);
    auto deleted = Curl->Delete("/v3/apps/a");
    EXPECT_EQ(deleted.ok() ? "" : deleted.error(), c.error) << c.name;
    // Delete's job is checked only when it succeeded; a failure carries no value.
    if (deleted) {
      EXPECT_EQ(deleted->JobURL, c.jobURL) << c.name;
    }
  }
}

TEST_F(CurlTest, AWriteRefusedWithErrorsKeepsThem) {
  sh_.PushOutput(
      withHeaders("422 Unprocessable Entity", "",
                  R"({"errors":[{"detail":"d1","title":"CF-UnprocessableEntity","code":10008},)"
                  R"({"detail":"d2","title":"CF-X","code":1}]})"));
  // The error text is the first detail, while the resource still carries the first code and every
  // detail.
  auto [refused, refusal] = Curl->PostResource("/v3/service_instances", "{}");
  ASSERT_FALSE(refusal.ok());
  EXPECT_EQ(refusal.error(), "d1");
  EXPECT_EQ(refused.ErrorCode, "CF-UnprocessableEntity");
  EXPECT_THAT(refused.ErrorDetails, ElementsAre("d1", "d2"));

  sh_.PushOutput(
      withHeaders("404 Not Found", "",
                  R"({"errors":[{"detail":"App not found","title":"CF-ResourceNotFound",)"
                  R"("code":10010}]})"));
  // PostItem refuses with the same first detail.
  auto item = Curl->PostItem("/v3/apps", "{}");
  ASSERT_FALSE(item.ok());
  EXPECT_EQ(item.error(), "App not found");
}

// A body that is not JSON, or JSON that no value holds (a number beyond a
// double, nesting too deep to copy), is the decoder's error, said without
// the parser's own wording.
TEST_F(CurlTest, AWriteAnswerThatIsNoJSONFails) {
  // 20000 nested arrays: nesting too deep for a value to hold.
  std::string deep = std::string(20000, '[') + std::string(20000, ']');
  for (const std::string& body :
       {std::string("<html>Bad Gateway</html>"), std::string(kPlainNotFound),
        std::string(R"({"a":1} trailing)"), std::string(R"({"credentials":{"a":1e999}})"), deep}) {
    sh_.PushOutput(withHeaders("201 Created", "", body));
    auto [resource, decodeError] = Curl->PostResource("/v3/apps", "{}");
    ASSERT_FALSE(decodeError.ok()) << body.substr(0, 50);
    EXPECT_FALSE(decodeError.error().empty());
    // The parser's own wording, which starts with "[json.exception", must not reach the user.
    EXPECT_EQ(decodeError.error().find("[json.exception"), std::string::npos)
        << decodeError.error();
  }
}

// The router's plain-text 404 to a write: the user hears the status, not a
// JSON parser's words about "404 N".
TEST_F(CurlTest, AFailedWriteWhoseBodyIsNoJSONSaysItsStatus) {
  sh_.PushOutput(
      withHeaders("404 Not Found", "Content-Type: text/plain; charset=utf-8\r\n", kPlainNotFound));
  auto [resource, error] = Curl->PostResource("/v3/apps", "{}");
  ASSERT_FALSE(error.ok());
  EXPECT_THAT(error.error(), StartsWith("The Cloud Controller answered HTTP 404"));
}

// A member of the wrong type fails the create, yet what decoded is returned
// with the error; bad content in JSON the parser otherwise refuses whole (an
// out-of-range number, a lone surrogate) fails only its own field.
TEST_F(CurlTest, PostKeepsWhatDecodedBeforeAFault) {
  // Decoding goes on past a member of the wrong type: in the first case "name" follows the bad
  // href and is still kept. 1e999 in "name" fails the create and leaves the name empty. Out of
  // range in a member nobody reads (-1e999 in "n") does no harm, and a lone surrogate turns into
  // U+FFFD without failing. Credentials holding 1e999 fail the create.
  struct Case {
    const char* body;
    bool fails;
    const char* guid;
    const char* name;
  } cases[] = {
      {R"({"guid":"a","links":{"self":{"href":7}},"name":"app"})", true, "a", "app"},
      {R"({"guid":"a","name":1e999})", true, "a", ""},
      {R"({"guid":"a","n":-1e999,"name":"x\ud800"})", false, "a", "x\uFFFD"},
      // Credentials are kept whole, but a number no reader can use fails them.
      {R"({"guid":"a","name":"s","credentials":{"n":[1e999]}})", true, "a", "s"},
  };
  for (const auto& c : cases) {
    sh_.PushOutput(withHeaders("201 Created", "", c.body));
    auto [resource, error] = Curl->PostResource("/v3/apps", "{}");
    EXPECT_EQ(!error.ok(), c.fails) << c.body;
    // The GUID decodes before the fault in every case, so it is always returned.
    EXPECT_EQ(resource.GUID, c.guid) << c.body;
    EXPECT_EQ(resource.Name, c.name) << c.body;
  }
}

}  // namespace
}  // namespace zorvit::cf
