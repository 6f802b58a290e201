"""One-time passcodes as the UAA hands them out at /passcode to a logged-in
browser and takes them at the token endpoint in place of a user's name and
password: ten letters and digits, good for one token request within their
lifetime; a new code for a user voids the earlier one."""
import secrets
import time

from uaa_http import error

PASSCODE_LIFETIME = 300  # the server's passcodes last five minutes

_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"


def issue(fake, user_name: str, lifetime: int = PASSCODE_LIFETIME) -> str:
    """The code the /passcode page gives the user's browser."""
    code = "".join(secrets.choice(_ALPHABET) for _ in range(10))
    with fake.lock:
        user = fake.user_named(user_name)
        for old in [c for c, (user_id, _) in fake.passcodes.items() if user_id == user["id"]]:
            del fake.passcodes[old]
        fake.passcodes[code] = (user["id"], time.time() + lifetime)
    return code


def take(fake, code: str):
    """(the user a one-time passcode stands for, None), or (None, the
    refusal). A code serves once: reading it spends it, whatever the
    request goes on to ask; one past its time reads as unknown."""
    if not code:
        return None, error(401, "unauthorized", "Passcode information is missing.")
    with fake.lock:
        user_id, expires = fake.passcodes.pop(code, (None, 0))
        user = fake.users.get(user_id)
    if user_id is None or expires <= time.time():
        return None, error(401, "unauthorized", "Invalid passcode")
    if user is None:
        return None, error(401, "unauthorized", "Invalid user.")
    return user, None
