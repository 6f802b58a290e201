#pragma once
// The zorvit-uaa service instance a target was logged in through.

#include <optional>
#include <string>

#include "cf/curl.h"
#include "uaac/targets.h"

namespace zorvit::uaac {

// The path stored as a target's cf_url for the instance with this GUID.
std::string InstancePath(const std::string& guid);

// The target's instance, found by the GUID its cf_url ends in (files written
// by earlier versions hold a v2 path there; it is never requested as it
// stands). From the lookup cache while fresh; nothing when it cannot be fetched.
std::optional<cf::Item> FetchInstance(const Target& target);

}  // namespace zorvit::uaac
