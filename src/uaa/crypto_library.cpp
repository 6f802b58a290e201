/*
 * Loads libcrypto on first use and binds the few entry points a signature check needs. LoadCrypto
 * tries the newer library name, then the older one, and keeps the outcome in a function-local
 * static, so later calls neither reload nor retry, even after a failure.
 */
#include "uaa/crypto_library.h"

#include "base/shared_library.h"

namespace zorvit::uaa {
namespace {

// The one libcurl loads on current systems first; 1.1 for older ones.
constexpr const char* kLibraryNames[2] = {"libcrypto.so.3", "libcrypto.so.1.1"};

}  // namespace

// Every entry point is bound before Complete is consulted, and the library is returned only when
// Complete reports success.
base::Result<CryptoLibrary> OpenCrypto(const char* name) {
  auto opened = base::SharedLibrary::Open(name, "crypto");
  if (!opened) return base::Error{opened.error()};
  base::SharedLibrary& shared = *opened;
  CryptoLibrary library{};
  shared.Bind(library.keyFromDer, "d2i_PUBKEY");
  shared.Bind(library.keyFree, "EVP_PKEY_free");
  shared.Bind(library.contextNew, "EVP_MD_CTX_new");
  shared.Bind(library.contextFree, "EVP_MD_CTX_free");
  shared.Bind(library.digestByName, "EVP_get_digestbyname");
  shared.Bind(library.verifyInit, "EVP_DigestVerifyInit");
  shared.Bind(library.verify, "EVP_DigestVerify");
  shared.Bind(library.clearErrors, "ERR_clear_error");
  if (base::Status complete = shared.Complete(); !complete.ok()) {
    return base::Error{complete.error()};
  }
  return library;
}

base::Result<const CryptoLibrary*> LoadCrypto() {
  // A function-local static is initialised once, thread-safely under the language's rules, so its
  // error is returned on every later call too.
  static const base::Result<CryptoLibrary> library = [] {
    base::Result<CryptoLibrary> current = OpenCrypto(kLibraryNames[0]);
    if (current.ok()) return current;
    base::Result<CryptoLibrary> older = OpenCrypto(kLibraryNames[1]);
    // When neither loads, the current library's reason is the one to show.
    return older.ok() ? older : current;
  }();
  if (!library.ok()) return base::Error{library.error()};
  // The pointer is to the static, so it stays valid for the rest of the process.
  return &library.value();
}

}  // namespace zorvit::uaa
