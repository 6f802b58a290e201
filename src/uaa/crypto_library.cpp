#include "uaa/crypto_library.h"

#include <dlfcn.h>

#include <type_traits>

#include "base/format.h"

namespace zorvit::uaa {
namespace {

// The one libcurl loads on current systems first; 1.1 for older ones.
constexpr const char* kLibraryNames[2] = {"libcrypto.so.3", "libcrypto.so.1.1"};

}  // namespace

base::Result<CryptoLibrary> OpenCrypto(const char* name) {
  // Kept open until the process ends; nothing unloads it.
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    return base::Error{base::Sprintf("Cannot load the crypto library %s: %s", name,
                                     reason ? reason : "unknown error")};
  }
  CryptoLibrary library{};
  bool complete = true;
  auto bind = [&](auto& slot, const char* symbol) {
    void* address = dlsym(handle, symbol);
    if (!address) complete = false;
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
  };
  bind(library.keyFromDer, "d2i_PUBKEY");
  bind(library.keyFree, "EVP_PKEY_free");
  bind(library.contextNew, "EVP_MD_CTX_new");
  bind(library.contextFree, "EVP_MD_CTX_free");
  bind(library.digestByName, "EVP_get_digestbyname");
  bind(library.verifyInit, "EVP_DigestVerifyInit");
  bind(library.verify, "EVP_DigestVerify");
  bind(library.clearErrors, "ERR_clear_error");
  if (!complete) {
    return base::Error{
        base::Sprintf("Cannot load the crypto library %s: a function is missing", name)};
  }
  return library;
}

base::Result<const CryptoLibrary*> LoadCrypto() {
  static const base::Result<CryptoLibrary> library = [] {
    base::Result<CryptoLibrary> current = OpenCrypto(kLibraryNames[0]);
    if (current.ok()) return current;
    base::Result<CryptoLibrary> older = OpenCrypto(kLibraryNames[1]);
    // When neither loads, the current library's reason is the one to show.
    return older.ok() ? older : current;
  }();
  if (!library.ok()) return base::Error{library.error()};
  return &library.value();
}

}  // namespace zorvit::uaa
