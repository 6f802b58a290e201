/*
 * Reads, merges and writes the user's cache time-outs as JSON under the configuration directory,
 * and applies them to the cache table. Decode turns the text into a Stored whose decodes is false
 * for invalid JSON, a non-object "timeouts" or any non-integer entry. ReadConfigFile deletes such
 * a file, while ApplySavedTimeouts leaves it in place and applies nothing.
 */
#include "cf/cache_config.h"

#include <filesystem>

#include "base/files.h"
#include "cf/caches.h"
#include "global/global.h"
#include "json/json.h"
#include "json/record_decoder.h"

namespace zorvit::cf {
namespace {

// What a read of the file found.
struct Stored {
  bool decodes = true;
  std::optional<Timeouts> timeouts;
};

std::string ConfigPath() {
  const std::string& configDir = global::Env().ConfigDir;
  if (configDir.empty()) return "";
  return (std::filesystem::path(configDir) / "cache_config").string();
}

Stored Decode(const std::string& text) {
  json::Json value = json::Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return {false, std::nullopt};
  json::RecordDecoder decoder(value, "the cache configuration");
  const json::Json* member = decoder.Find("timeouts");
  if (!decoder.Error().ok() || (member && !member->is_object())) return {false, std::nullopt};
  // A file with no "timeouts" member still decodes; it simply holds no time-outs.
  if (!member) return {};
  Timeouts timeouts;
  json::RecordDecoder entries(*member, "\"timeouts\"");
  for (const auto& entry : member->items()) {
    std::int64_t seconds = 0;
    entries.Integer(entry.key(), seconds);
    timeouts[entry.key()] = seconds;
  }
  // One bad entry fails the whole file: {"timeouts":{"apps":"x"}} gives decodes false, and none of
  // the other entries are kept.
  if (!entries.Error().ok()) return {false, std::nullopt};
  return {true, std::move(timeouts)};
}

}  // namespace

std::optional<Timeouts> ReadConfigFile() {
  std::string path = ConfigPath();
  if (path.empty()) return std::nullopt;
  auto text = base::ReadWholeFile(path);
  if (!text) return std::nullopt;
  Stored stored = Decode(*text);
  if (!stored.decodes) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return stored.timeouts;
}

void SaveTimeouts(const Timeouts& timeouts) {
  // Reading first keeps the kinds not named in `timeouts`: a stored {apps:300} saved with
  // {orgs:60} writes both.
  Timeouts merged = ReadConfigFile().value_or(Timeouts{});
  std::string path = ConfigPath();
  if (path.empty()) return;
  for (const auto& [name, seconds] : timeouts) merged[name] = seconds;
  json::Json config = {{"timeouts", merged}};
  (void)base::WriteWholeFile(path, json::Encode(config));
}

void ApplySavedTimeouts() {
  std::string path = ConfigPath();
  if (path.empty()) return;
  auto text = base::ReadWholeFile(path);
  if (!text) return;
  Stored stored = Decode(*text);
  if (!stored.timeouts) return;
  // A name that matches no row of Caches() changes nothing.
  for (const auto& [name, seconds] : *stored.timeouts) UpdateCacheTimeout(name, seconds);
}

}  // namespace zorvit::cf
