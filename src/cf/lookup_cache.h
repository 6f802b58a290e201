#pragma once
// Lists of Cloud Controller entities kept on disk with an expiry time, per
// API endpoint, user, org and space:
//
//   ConfigDir/cf_lookup/H(api)/H(user)                      orgs, stacks
//             .../H(org)                                    spaces, services, plans
//             .../H(org)/H(space)                           apps
//             .../H(org)/H(space)/service-instances         service-instances[-LABEL]
//
// where H is global::Md5Hash. The cache is on only while both an org and a
// space are targeted and ZORVIT_NO_CACHE is not set; every failure makes it
// act as empty and is never reported. Reading lists back is the lookups' job.

#include <string>

#include "base/process_value.h"
#include "base/result.h"
#include "cf/caches.h"
#include "cf/curl.h"

namespace zorvit::cf {

class CacheInterface {
 public:
  virtual ~CacheInterface() = default;

  // The kind's directory for the current org, created if missing; empty when the cache is off.
  virtual std::string Init(const CacheType& t) = 0;
  // The same for the org named `org` (the current one when empty).
  virtual std::string InitForOrg(const CacheType& t, const std::string& org) = 0;
  // The directory InitForOrg gives, never created.
  virtual std::string FolderForOrg(const CacheType& t, const std::string& org) = 0;
  // Removes the kind's file for the current org.
  virtual void Invalidate(const CacheType& t) = 0;
  // Removes the apps list of the current space.
  virtual void InvalidateApps() = 0;
  // Removes the kind's file for the org named `org` (the current one when empty).
  virtual void InvalidateForOrg(const CacheType& t, const std::string& org) = 0;
  // Removes the orgs list.
  virtual void InvalidateOrgs() = 0;
  // Removes every service-instance list of the current space.
  virtual void InvalidateServiceInstances() = 0;
  // Removes the spaces list of the current org.
  virtual void InvalidateSpaces() = 0;
  // Removes the stacks list.
  virtual void InvalidateStacks() = 0;
  // Removes the kind's whole directory with everything in it.
  virtual void InvalidateType(const CacheType& t) = 0;
  // Removes the whole cache tree, whatever the target and ZORVIT_NO_CACHE.
  virtual void PurgeAll() = 0;
  // Removes everything of the current endpoint and user, whatever ZORVIT_NO_CACHE.
  virtual void PurgeCurrent() = 0;
  // Stores `items` as the kind's list for the current org, fresh for the kind's Timeout.
  virtual void Write(const CacheType& t, const ItemList& items) = 0;
  // The same for the org named `org` (the current one when empty).
  virtual void WriteForOrg(const CacheType& t, const ItemList& items, const std::string& org) = 0;
  // Stores `items` as the kind's list in `dir`, a directory InitForOrg gave;
  // the write's error. Makes no directory: one removed meanwhile (`cache
  // clear`) stays gone.
  virtual base::Status WriteIn(const std::string& dir, const CacheType& t,
                               const ItemList& items) = 0;
};

// The one lookup cache of the process.
extern base::ProcessValue<CacheInterface> Cache;

}  // namespace zorvit::cf
