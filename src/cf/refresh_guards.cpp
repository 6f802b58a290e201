/*
 * Puts the shell runner and the lookup cache behind guards for the life of a RefreshGuards: both
 * process values are swapped through ScopedReplace and put back when it ends. Every runner the
 * guarded one hands out shares one State. A single failed confirmation therefore stops every later
 * run of the chain, whichever runner starts it. SameTarget decides which parts of the target must
 * still match, by the scope of the list's kind.
 */
#include "cf/refresh_guards.h"

#include <utility>

#include "cf/user_info.h"

namespace zorvit::cf {

// `tab` is the target the Tab read; `kind` and `currentOrg` choose which of its fields SameTarget
// compares; `changed` latches once set.
struct RefreshGuards::State {
  global::UserInfo tab;
  CacheType kind;
  bool currentOrg;
  bool changed = false;

  // Confirms the target before a program starts; once it has changed, no
  // later confirmation counts (a log-in back would not make pages of two
  // targets one list).
  base::Status Confirm() {
    // FreshUserInfo is read again on each call until a change is seen; after that the flag stays
    // set and it is no longer read.
    if (!changed) changed = !SameTarget(tab, FreshUserInfo(), kind, currentOrg);
    if (changed) return base::Error{"cf's target changed during the refresh"};
    return base::Ok();
  }
};

namespace {

// Runs programs through `inner` once the target is confirmed.
class GuardedShell : public shell::Shell {
 public:
  // `keep` owns `inner` for a prepared run; the bare runner is owned elsewhere.
  GuardedShell(shell::Shell* inner, std::shared_ptr<shell::Shell> keep,
               std::shared_ptr<RefreshGuards::State> state)
      : inner_(inner), keep_(std::move(keep)), state_(std::move(state)) {}

  // Each builder call wraps whatever the inner runner returns, so a program prepared through any
  // chain of calls is still confirmed before it starts.
  std::shared_ptr<Shell> New() override { return Wrap(inner_->New()); }
  std::shared_ptr<Shell> Interactive() override { return Wrap(inner_->Interactive()); }
  std::shared_ptr<Shell> Command(const std::string& program,
                                 const std::vector<std::string>& args) override {
    return Wrap(inner_->Command(program, args));
  }
  std::shared_ptr<Shell> SetEnv(const std::string& name, const std::string& value) override {
    return Wrap(inner_->SetEnv(name, value));
  }
  std::shared_ptr<Shell> Echo(const std::string& text) override { return Wrap(inner_->Echo(text)); }

  // Only the three calls that start a program confirm; preparing a program does not.
  base::Status Run() override {
    if (base::Status confirmed = state_->Confirm(); !confirmed.ok()) return confirmed;
    return inner_->Run();
  }
  base::Result<std::string> Output() override {
    // Carries the refusal over as a Result with the same message.
    if (base::Status confirmed = state_->Confirm(); !confirmed.ok()) {
      return base::Error{confirmed.error()};
    }
    return inner_->Output();
  }
  base::Status Unmarshal(nlohmann::json& target) override {
    if (base::Status confirmed = state_->Confirm(); !confirmed.ok()) return confirmed;
    return inner_->Unmarshal(target);
  }

 private:
  std::shared_ptr<Shell> Wrap(std::shared_ptr<Shell> prepared) {
    // The raw pointer is taken before the shared_ptr moves into the new wrapper's keep_, which
    // then keeps the prepared runner alive as long as the wrapper.
    shell::Shell* inner = prepared.get();
    return std::make_shared<GuardedShell>(inner, std::move(prepared), state_);
  }

  // The runner that does the work; for the outermost wrapper it is the replaced process runner,
  // which keep_ does not own.
  shell::Shell* inner_;
  std::shared_ptr<shell::Shell> keep_;
  std::shared_ptr<RefreshGuards::State> state_;
};

// Reads lists through `real`; every change is dropped.
class ReadOnlyCache : public CacheInterface {
 public:
  explicit ReadOnlyCache(CacheInterface* real) : real_(real) {}

  std::string Init(const CacheType& t) override { return InitForOrg(t, ""); }
  // A directory is read where it is, never made: `cache clear` removes
  // whole directories, and the chain must not bring one back.
  std::string InitForOrg(const CacheType& t, const std::string& org) override {
    return real_->FolderForOrg(t, org);
  }
  std::string FolderForOrg(const CacheType& t, const std::string& org) override {
    return real_->FolderForOrg(t, org);
  }
  void Invalidate(const CacheType&) override {}
  void InvalidateApps() override {}
  void InvalidateForOrg(const CacheType&, const std::string&) override {}
  void InvalidateOrgs() override {}
  void InvalidateServiceInstances() override {}
  void InvalidateSpaces() override {}
  void InvalidateStacks() override {}
  void InvalidateType(const CacheType&) override {}
  void PurgeAll() override {}
  void PurgeCurrent() override {}
  void Write(const CacheType&, const ItemList&) override {}
  void WriteForOrg(const CacheType&, const ItemList&, const std::string&) override {}
  // The one write that reports: a caller sees a failure rather than a stored list.
  base::Status WriteIn(const std::string&, const CacheType&, const ItemList&) override {
    return base::Error{"a refresh writes no other list"};
  }

 private:
  CacheInterface* real_;
};

}  // namespace

bool SameTarget(const global::UserInfo& tab, const std::optional<global::UserInfo>& now,
                const CacheType& t, bool currentOrg) {
  // An absent reading never matches. Example: for an org-scoped kind with currentOrg false, only
  // API and user are compared. With currentOrg true, the org GUID must match too. Space scope and
  // above also compare the org and the space.
  if (!now || now->API != tab.API || now->Name != tab.Name) return false;
  if ((t.Type >= kSpaceScope || (t.Type == kOrgScope && currentOrg)) && now->OrgGUID != tab.OrgGUID)
    return false;
  return t.Type < kSpaceScope || now->SpaceGUID == tab.SpaceGUID;
}

RefreshGuards::RefreshGuards(const global::UserInfo& tab, const CacheType& t, bool currentOrg)
    : state_(std::make_shared<State>(State{tab, t, currentOrg})) {
  // The current runner is read before the swap so the guard wraps it and not itself; a null keep
  // leaves its ownership where it was.
  shell::Shell* shell = global::Sh.get();
  shell_ = std::make_unique<base::ScopedReplace<shell::Shell>>(
      global::Sh, std::make_unique<GuardedShell>(shell, nullptr, state_));
  // The same for the cache: the read-only view forwards to the cache that was in place.
  CacheInterface* cache = Cache.get();
  cache_ = std::make_unique<base::ScopedReplace<CacheInterface>>(
      Cache, std::make_unique<ReadOnlyCache>(cache));
}

RefreshGuards::~RefreshGuards() = default;

// Set by the first failed confirmation and never cleared for this guard.
bool RefreshGuards::TargetChanged() const {
  return state_->changed;
}

}  // namespace zorvit::cf
