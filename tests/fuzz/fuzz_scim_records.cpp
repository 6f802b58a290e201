// A SCIM answer read as each record the UAA client reads (an error answer, a
// user, a client, and lists of them), then written again as the commands
// print them. Writing what was read and reading it back must be stable.

#include "fuzz_support.h"
#include "json/json.h"
#include "uaa/scim.h"

namespace {

using namespace zorvit;

// The record in `value` (parsed from `text`, whose numbers are kept as written)
// as FromJson reads it, written as the commands print it.
template <class Read>
std::string ReadAndWrite(const json::Json& value, std::string_view text, Read read) {
  return json::EncodeIndent(uaa::ToJson(read(value, text)), "  ");
}

template <class Read>
void CheckStable(const json::Json& value, std::string_view text, Read read) {
  std::string once = ReadAndWrite(value, text, read);
  auto again = json::Parse(once);
  if (!again || ReadAndWrite(*again, once, read) != once)
    fuzz::Violated("record read back differently");
}

template <class Resources>
void WriteList(const Resources& list) {
  if (!list) return;
  json::OrderedJson out = json::OrderedJson::array();
  for (const auto& record : *list) out.push_back(uaa::ToJson(record));
  (void)json::EncodeIndent(out, "  ");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string body(fuzz::Text(data, size));
  (void)uaa::DecodeScimError(body);
  json::Json value = json::Parse(body).value_or(json::Json());
  CheckStable(value, body, uaa::UserFromJson);
  CheckStable(value, body, uaa::ClientFromJson);
  WriteList(uaa::UserResourcesFromJson(value, body).Users);
  WriteList(uaa::ClientResourcesFromJson(value, body).Clients);
  return 0;
}
