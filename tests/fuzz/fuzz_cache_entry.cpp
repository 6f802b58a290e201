// Cache entries: the one-pass readers of a cache file (whole items, and names
// alone), the JSON scanner under them, and the writer. The scanner accepts
// exactly the texts a strict parser accepts, both readers agree, and an entry
// written and read back is the entry that was written.

#include <stdlib.h>
#include <time.h>

#include "cf/cache_entry.h"
#include "fuzz_support.h"
#include "json/json.h"
#include "json/scanner.h"

namespace {

enum class Verdict { kValid, kInvalid, kOutOfRange };

// The strict parser's verdict. It stops at a NUL byte as if the text ended
// there, where JSON allows none; a number beyond the range of a double is
// a form the scanner accepts, so either answer is right for it.
Verdict StrictVerdict(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return Verdict::kInvalid;
  try {
    (void)zorvit::json::Json::parse(text);
    return Verdict::kValid;
  } catch (const zorvit::json::Json::out_of_range&) {
    return Verdict::kOutOfRange;
  } catch (const zorvit::json::Json::exception&) {
    return Verdict::kInvalid;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Expiry times are written in the local zone: one that is not UTC shows more.
  ::setenv("TZ", "IST-5:30", 1);
  ::tzset();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvit;
  std::string_view text = fuzz::Text(data, size);

  json::Scanner scanner(text);
  bool scanned = scanner.Skip() && scanner.AtEnd();
  Verdict strict = StrictVerdict(text);
  if (scanned ? strict == Verdict::kInvalid : strict == Verdict::kValid) {
    fuzz::Violated("scanner and strict parser disagree");
  }

  auto entry = cf::DecodeCacheEntry(text);
  auto names = cf::DecodeCacheNames(text);
  if (entry.has_value() != names.has_value()) fuzz::Violated("names read apart from the entry");
  if (!entry) return 0;
  if (names->Expires != entry->Expires || names->Items.has_value() != entry->Items.has_value()) {
    fuzz::Violated("names read apart from the entry");
  }
  if (entry->Items) {
    std::vector<std::string> itemNames;
    for (const cf::Item& item : *entry->Items) itemNames.push_back(item.Name);
    if (*names->Items != itemNames) fuzz::Violated("names read apart from the entry");
  }
  cf::ItemList items = entry->Items.value_or(cf::ItemList{});
  auto again = cf::DecodeCacheEntry(cf::EncodeCacheEntry(items, entry->Expires));
  if (!again || again->Items != items || again->Expires != entry->Expires) {
    fuzz::Violated("cache entry read back differently");
  }
  return 0;
}
