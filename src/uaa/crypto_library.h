#pragma once
// libcrypto, opened on first use as libcurl is: only a signature check pays
// for loading it. The types are OpenSSL's own, kept opaque, so that the build
// needs none of its headers. Only the signature check includes this.

#include <cstddef>

#include "base/result.h"

namespace zorvit::uaa {

// OpenSSL's EVP_PKEY, EVP_MD_CTX and EVP_MD, seen only through pointers.
struct CryptoKey;
struct CryptoDigestContext;
struct CryptoDigest;

// The few libcrypto entry points a signature check uses.
struct CryptoLibrary {
  // d2i_PUBKEY: a public key from a DER SubjectPublicKeyInfo.
  CryptoKey* (*keyFromDer)(CryptoKey**, const unsigned char**, long);
  void (*keyFree)(CryptoKey*);
  CryptoDigestContext* (*contextNew)();
  void (*contextFree)(CryptoDigestContext*);
  const CryptoDigest* (*digestByName)(const char*);
  int (*verifyInit)(CryptoDigestContext*, void**, const CryptoDigest*, void*, CryptoKey*);
  int (*verify)(CryptoDigestContext*, const unsigned char*, std::size_t, const unsigned char*,
                std::size_t);
  // Drops the reasons a failed call queued, so that none reaches a later caller.
  void (*clearErrors)();
};

// libcrypto ("libcrypto.so.3", else "libcrypto.so.1.1"), loaded once per
// process; an error naming the library when neither can be loaded.
base::Result<const CryptoLibrary*> LoadCrypto();

// Opens the shared library `name` and binds the entry points (LoadCrypto's work).
base::Result<CryptoLibrary> OpenCrypto(const char* name);

}  // namespace zorvit::uaa
