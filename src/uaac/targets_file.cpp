/*
 * Converts the store's target list to and from the text of uaac.json. Encoding builds ordered JSON
 * objects, with each target holding its contexts under "contexts", and writes the array indented
 * by two spaces. Decoding parses into plain JSON and fills each record through a RecordDecoder,
 * which gathers the type errors of its members. An error in any target or context rejects the
 * whole file.
 */
#include "uaac/targets_file.h"

#include "json/json.h"
#include "json/record_decoder.h"
#include "json/record_writers.h"

namespace zorvit::uaac {
namespace {

using json::Json;
using json::OrderedJson;

// Members go in the file's fixed order, the same members DecodeContext reads back.
OrderedJson EncodeContext(const Context& context) {
  OrderedJson out = OrderedJson::object();
  json::PutText(out, "jti", context.ID);
  json::PutText(out, "user_id", context.UserID);
  json::PutText(out, "user_name", context.UserName);
  json::PutText(out, "client_id", context.ClientID);
  json::PutText(out, "access_token", context.Access);
  json::PutText(out, "refresh_token", context.Refresh);
  json::PutText(out, "token_type", context.Type);
  json::PutTextList(out, "scope", context.Scopes);
  json::PutBool(out, "current", context.Current);
  return out;
}

OrderedJson EncodeTarget(const Target& target) {
  OrderedJson out = OrderedJson::object();
  json::PutText(out, "url", target.TargetURL);
  json::PutText(out, "cf_url", target.CfInstanceURL);
  json::PutText(out, "ca_cert", target.CaCertFilePath);
  json::PutBool(out, "skip_ssl_validation", target.SkipSsl);
  json::PutBool(out, "current", target.Current);
  // A target without contexts gets no contexts member, and decoding then leaves its map empty.
  if (!target.Contexts.empty()) {
    // std::map keeps the keys in ascending byte order, the order they are written in.
    OrderedJson contexts = OrderedJson::object();
    for (const auto& [key, context] : target.Contexts) contexts[key] = EncodeContext(context);
    out["contexts"] = std::move(contexts);
  }
  return out;
}

// The error names the record as "a context" and says which member had the wrong type.
base::Status DecodeContext(const Json& value, Context& context) {
  json::RecordDecoder decoder(value, "a context");
  decoder.Text("jti", context.ID);
  decoder.Text("user_id", context.UserID);
  decoder.Text("user_name", context.UserName);
  decoder.Text("client_id", context.ClientID);
  decoder.Text("access_token", context.Access);
  decoder.Text("refresh_token", context.Refresh);
  decoder.Text("token_type", context.Type);
  decoder.TextList("scope", context.Scopes);
  decoder.Bool("current", context.Current);
  return decoder.Error();
}

base::Status DecodeTarget(const Json& value, Target& target) {
  json::RecordDecoder decoder(value, "a target");
  decoder.Text("url", target.TargetURL);
  decoder.Text("cf_url", target.CfInstanceURL);
  decoder.Text("ca_cert", target.CaCertFilePath);
  decoder.Bool("skip_ssl_validation", target.SkipSsl);
  decoder.Bool("current", target.Current);
  // A missing contexts member is fine; one present but not an object is recorded as a type error.
  if (const Json* contexts = decoder.Find("contexts")) {
    if (!contexts->is_object()) {
      decoder.Fail("contexts", "object", *contexts);
    } else {
      // Indexing the map creates the entry before it is decoded, and an error from any context is
      // handed to the target's decoder.
      for (const auto& [key, element] : contexts->items()) {
        decoder.Fail(DecodeContext(element, target.Contexts[key]));
      }
    }
  }
  return decoder.Error();
}

}  // namespace

std::string EncodeTargets(const std::vector<Target>& targets) {
  OrderedJson list = OrderedJson::array();
  for (const Target& target : targets) list.push_back(EncodeTarget(target));
  return json::EncodeIndent(list, "  ");
}

std::optional<std::vector<Target>> DecodeTargets(std::string_view text) {
  std::optional<Json> value = json::Parse(text);
  if (!value) return std::nullopt;
  std::vector<Target> targets;
  // A file holding JSON null reads as no targets rather than as a bad file.
  if (value->is_null()) return targets;
  if (!value->is_array()) return std::nullopt;
  for (const Json& element : *value) {
    // emplace_back gives the decoder a default Target to fill; one bad element discards every
    // target read so far.
    if (!DecodeTarget(element, targets.emplace_back()).ok()) return std::nullopt;
  }
  return targets;
}

}  // namespace zorvit::uaac
