// Cloud Controller answers as the query client decodes them from `cf curl`'s
// output: a resource, a paged list (the input's pieces, cut at NUL bytes, are
// the pages in turn) and the answer to a POST.

#include <algorithm>

#include "cf/curl.h"
#include "fuzz_support.h"
#include "global/global.h"

namespace {

using namespace zorvit;

std::vector<std::string> pages;
std::size_t nextPage = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  global::Sh.Replace(std::make_unique<fuzz::FuzzShell>(
      [](const std::vector<std::string>&) -> base::Result<std::string> {
        return pages[std::min(nextPage++, pages.size() - 1)];
      }));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pages = fuzz::Pieces(fuzz::Text(data, size), '\0');
  nextPage = 0;
  (void)cf::Curl->GetItems("/v2/apps");
  nextPage = 0;
  if (auto resource = cf::Curl->GetResource("/v2/apps/1")) {
    (void)cf::Curl->GetItemFromResource(*resource);
  }
  nextPage = 0;
  (void)cf::Curl->PostItem("/v2/apps", "{}");
  return 0;
}
