"""RSA keys that sign the fake UAA's tokens, made at test time with the
`openssl` command, and the RS256 signatures made with them. A key is
described as the UAA server's /token_keys lists it: kty, e, use, kid, alg,
value (the public key as PEM) and n, the modulus and exponent in base64url
without padding."""
import atexit
import base64
import hashlib
import os
import shutil
import subprocess
import tempfile
from dataclasses import dataclass

# DER DigestInfo prefix of SHA-256, which PKCS #1 v1.5 puts before the hash.
_SHA256_INFO = bytes.fromhex("3031300d060960864801650304020105000420")


def _b64url_int(value: int) -> str:
    data = value.to_bytes((value.bit_length() + 7) // 8, "big")
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def _der_integers(der: bytes) -> list:
    """The INTEGERs of a DER SEQUENCE of INTEGERs (a PKCS #1 RSAPrivateKey)."""
    def length(at: int) -> tuple:
        first = der[at]
        if first < 0x80:
            return first, at + 1
        count = first & 0x7F
        return int.from_bytes(der[at + 1:at + 1 + count], "big"), at + 1 + count

    assert der[0] == 0x30, "not a DER sequence"
    _, at = length(1)
    values = []
    while at < len(der):
        assert der[at] == 0x02, "not a DER integer"
        size, at = length(at + 1)
        values.append(int.from_bytes(der[at:at + size], "big"))
        at += size
    return values


@dataclass(frozen=True)
class SigningKey:
    kid: str
    n: int
    e: int
    primes: tuple  # p, q, d mod (p-1), d mod (q-1), q^-1 mod p: the private key
    public_pem: str

    def sign(self, signing_input: bytes) -> bytes:
        """The RS256 signature of `signing_input` (RSASSA-PKCS1-v1_5, SHA-256)."""
        size = (self.n.bit_length() + 7) // 8
        digest = _SHA256_INFO + hashlib.sha256(signing_input).digest()
        encoded = b"\x00\x01" + b"\xff" * (size - len(digest) - 3) + b"\x00" + digest
        # By the Chinese remainder theorem: a quarter of the time of one power modulo n.
        p, q, dp, dq, q_inverse = self.primes
        message = int.from_bytes(encoded, "big")
        low, high = pow(message, dq, q), pow(message, dp, p)
        return (low + q * (q_inverse * (high - low) % p)).to_bytes(size, "big")

    def jwk(self) -> dict:
        """The key as /token_keys lists it."""
        return {"kty": "RSA", "e": _b64url_int(self.e), "use": "sig", "kid": self.kid,
                "alg": "RS256", "value": self.public_pem, "n": _b64url_int(self.n)}


def make_key(kid: str, directory: str) -> SigningKey:
    """A new 2048-bit RSA key named `kid`, its files written into `directory`."""
    pem = os.path.join(directory, f"{kid}.pem")

    def openssl(*args: str) -> bytes:
        return subprocess.run(["openssl", *args], check=True, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE).stdout

    openssl("genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", pem)
    der = openssl("rsa", "-in", pem, "-traditional", "-outform", "DER")
    _, n, e, _, p, q, dp, dq, q_inverse = _der_integers(der)
    public_pem = openssl("pkey", "-in", pem, "-pubout").decode()
    return SigningKey(kid, n, e, (p, q, dp, dq, q_inverse), public_pem)


_shared = {}


def shared_key(kid: str) -> SigningKey:
    """One key per name and process, its files removed when the process ends."""
    if kid not in _shared:
        directory = tempfile.mkdtemp(prefix="zorvit-keys-")
        atexit.register(shutil.rmtree, directory, ignore_errors=True)
        _shared[kid] = make_key(kid, directory)
    return _shared[kid]
