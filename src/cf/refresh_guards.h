#pragma once
// What the chain of a background refresh runs under. The chain may take many
// `cf curl` calls (pages, the plans and instances of a service) while the
// user logs in elsewhere, and cf sends each call to whatever target its
// configuration names at that moment: each call first confirms that the
// target is still the one the Tab read. The chain also leaves every list of
// the cache as it is; the refresh writes its own list itself, once the chain
// is whole.

#include <memory>
#include <optional>

#include "base/process_value.h"
#include "cf/caches.h"
#include "cf/lookup_cache.h"
#include "global/global.h"
#include "shell/shell.h"

namespace zorvit::cf {

// Whether `now` (cf's target as FreshUserInfo reads it) is still the target
// of a list of kind `t` read under `tab`: the same API and user, for a list of
// the current org (`currentOrg`) or of a space the same org, and for a list of
// a space the same space.
bool SameTarget(const global::UserInfo& tab, const std::optional<global::UserInfo>& now,
                const CacheType& t, bool currentOrg);

// While alive, the shell runner confirms SameTarget before every program it
// starts and, from the first failure on, starts none (the run fails); and the
// lookup cache reads lists but never writes or removes one, nor makes a
// directory. Both are put back when it ends.
class RefreshGuards {
 public:
  RefreshGuards(const global::UserInfo& tab, const CacheType& t, bool currentOrg);
  ~RefreshGuards();
  RefreshGuards(const RefreshGuards&) = delete;
  RefreshGuards& operator=(const RefreshGuards&) = delete;

  // Whether a confirmation failed: whatever the chain found is then no list
  // of the Tab's target.
  bool TargetChanged() const;

  // What the guarded runs share (in the source file).
  struct State;

 private:
  std::shared_ptr<State> state_;
  std::unique_ptr<base::ScopedReplace<shell::Shell>> shell_;
  std::unique_ptr<base::ScopedReplace<CacheInterface>> cache_;
};

}  // namespace zorvit::cf
