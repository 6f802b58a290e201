// Cloud Controller (v3) answers as the query client decodes them from `cf
// curl`'s output: a paged list (the input's pieces, cut at NUL bytes, are the
// pages in turn), a resource, and the `cf curl -i` answer to a POST and a
// DELETE (the first piece). Whatever the answers say, every page asked for is
// a v3 path that cf cannot take for an option, none twice, and every path
// the client keeps from them (a resource's URL, a job's) is one too.

#include <algorithm>
#include <set>

#include "cf/curl.h"
#include "cf/curl_answer.h"
#include "fuzz_support.h"
#include "global/global.h"

namespace {

using namespace zorvit;

std::vector<std::string> pages;
std::size_t nextPage = 0;
std::vector<std::vector<std::string>> runs;

bool isV3Path(const std::string& path) {
  return path.rfind("/v3/", 0) == 0 && path.find_first_of(" \t\r\n") == std::string::npos;
}

void checkKept(const std::string& path, const char* what) {
  if (!path.empty() && !isV3Path(path)) fuzz::Violated(what);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  global::Sh.Replace(std::make_unique<fuzz::FuzzShell>(
      [](const std::vector<std::string>& args) -> base::Result<std::string> {
        runs.push_back(args);
        return pages[std::min(nextPage++, pages.size() - 1)];
      }));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pages = fuzz::Pieces(fuzz::Text(data, size), '\0');

  nextPage = 0;
  runs.clear();
  auto items = cf::Curl->GetItems("/v3/apps?per_page=5000");
  // The last piece answers every page after it: a list ends at the latest
  // when that piece's next page comes round again.
  if (runs.size() > pages.size() + 1)
    fuzz::Violated("a list asked for more pages than it was given");
  std::set<std::string> asked;
  for (const auto& args : runs) {
    if (args.size() != 2 || args[0] != "curl" || !isV3Path(args[1])) {
      fuzz::Violated("a page was asked for by no v3 path, or with more than the path");
    }
    if (!asked.insert(args[1]).second) fuzz::Violated("a page was asked for twice");
  }
  for (const cf::Item& item : items.value_or(cf::ItemList{})) {
    checkKept(item.URL, "a listed resource kept a URL that is no v3 path");
  }

  nextPage = 0;
  if (auto resource = cf::Curl->GetResource("/v3/apps/1")) {
    checkKept(cf::Curl->GetItemFromResource(*resource).URL,
              "a resource kept a URL that is no v3 path");
  }

  nextPage = 0;
  auto [created, error] = cf::Curl->PostResource("/v3/apps", "{}");
  checkKept(created.JobURL, "a creation's job is no v3 path");
  nextPage = 0;
  if (auto deleted = cf::Curl->Delete("/v3/apps/1")) {
    checkKept(deleted->JobURL, "a deletion's job is no v3 path");
  }

  // The body is the output as it stands, after the headers.
  if (auto answer = cf::ParseCurlAnswer(pages[0])) {
    const std::string& body = answer->Body;
    if (body.size() > pages[0].size() ||
        pages[0].compare(pages[0].size() - body.size(), body.size(), body) != 0) {
      fuzz::Violated("an answer's body is not the end of the output");
    }
  }
  return 0;
}
