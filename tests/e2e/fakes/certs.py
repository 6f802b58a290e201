"""Test certificates, made at test time with the `openssl` command: a test CA,
a server certificate it signs for 127.0.0.1 and localhost, and a second,
unrelated CA. Nothing of it is kept in the repository."""
import atexit
import os
import pathlib
import secrets
import shutil
import subprocess
import tempfile
from dataclasses import dataclass


@dataclass(frozen=True)
class Certs:
    ca_file: str        # PEM of the CA that signed the server certificate
    server_cert: str    # PEM of the server certificate
    server_key: str     # its private key
    other_ca_file: str  # PEM of a CA that signed nothing the server uses


def _openssl(*args: str, cwd: str):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def _make_ca(directory: str, name: str) -> tuple:
    key, cert = f"{name}.key", f"{name}.pem"
    _openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-keyout", key, "-out", cert, "-days", "2",
             "-subj", f"/CN=zorvit test {name}",
             "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=directory)
    return key, cert


def make_certs(directory: str) -> Certs:
    """Writes a fresh set of certificates into `directory`."""
    ca_key, ca_cert = _make_ca(directory, "ca")
    _, other_cert = _make_ca(directory, "other-ca")
    _openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1", cwd=directory)
    pathlib.Path(directory, "server.ext").write_text(
        "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
        "basicConstraints=CA:FALSE\n"
        "keyUsage=critical,digitalSignature,keyEncipherment\n"
        "extendedKeyUsage=serverAuth\n")
    _openssl("x509", "-req", "-in", "server.csr", "-CA", ca_cert, "-CAkey", ca_key,
             "-set_serial", str(secrets.randbits(63)), "-days", "2", "-out", "server.pem",
             "-extfile", "server.ext", cwd=directory)
    path = lambda name: os.path.join(directory, name)  # noqa: E731
    return Certs(path(ca_cert), path("server.pem"), path("server.key"), path(other_cert))


_shared = None


def shared_certs() -> Certs:
    """One set per process, removed when the process ends."""
    global _shared
    if _shared is None:
        directory = tempfile.mkdtemp(prefix="zorvit-certs-")
        atexit.register(shutil.rmtree, directory, ignore_errors=True)
        _shared = make_certs(directory)
    return _shared
