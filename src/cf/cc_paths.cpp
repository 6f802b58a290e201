/*
 * Builds Cloud Controller v3 request paths and reads paths back out of links. ListPath and
 * ResourcePath escape values through the base URL helpers. PathOfLink accepts a link only when its
 * path starts with "/v3/" and has no blank characters and no ".." segment. GUIDOfPath takes the
 * last segment of a path.
 */
#include "cf/cc_paths.h"

#include "base/url_encoding.h"

namespace zorvit::cf {

std::string ListPath(std::string_view collection, const std::vector<Filter>& filters) {
  // Each filter ends with "&", so per_page always closes the query: filter space_guids with values
  // a and "b c" gives "/v3/apps?space_guids=a,b+c&per_page=5000".
  std::string path = "/v3/" + std::string(collection) + "?";
  for (const Filter& filter : filters) {
    path += filter.name + "=";
    for (std::size_t i = 0; i < filter.values.size(); ++i) {
      path += (i > 0 ? "," : "") + base::QueryEscape(filter.values[i]);
    }
    path += "&";
  }
  return path + "per_page=" + std::to_string(kPerPage);
}

bool HasComma(std::string_view value) {
  return value.find(',') != std::string_view::npos;
}

std::string ResourcePath(std::string_view collection, std::string_view guid) {
  return "/v3/" + std::string(collection) + "/" + base::PathEscape(guid);
}

namespace {

// Whether a segment of the path part of `path` (before "?" or "#") is "..".
bool Climbs(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  // Running until at equals size also checks the last segment; "/v3/a/../b" climbs, "/v3/a..b"
  // does not.
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(at, end - at) == "..") return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

std::optional<std::string> PathOfLink(std::string_view link) {
  std::string_view path = link;
  // A link without "://" is taken as a path as it stands.
  if (auto scheme = link.find("://"); scheme != std::string_view::npos) {
    std::string_view name = link.substr(0, scheme);
    if (name != "https" && name != "http") return std::nullopt;
    auto slash = link.find('/', scheme + 3);
    if (slash == std::string_view::npos) return std::nullopt;
    path = link.substr(slash);
  }
  // Nothing that could leave the v3 API or be read as an option by cf.
  if (path.rfind("/v3/", 0) != 0) return std::nullopt;
  if (path.find_first_of(" \t\r\n") != std::string_view::npos) return std::nullopt;
  if (Climbs(path)) return std::nullopt;
  return std::string(path);
}

std::string GUIDOfPath(std::string_view path) {
  // The query is cut and trailing slashes dropped first, so "/v3/service_instances/abc/?x" gives
  // "abc".
  path = path.substr(0, path.find_first_of("?#"));
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  return std::string(path.substr(slash + 1));
}

}  // namespace zorvit::cf
