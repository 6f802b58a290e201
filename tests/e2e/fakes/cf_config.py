"""The `cf` tool's own configuration file, `.cf/config.json`, as the fake `cf`
writes it on `cf login` and as tests write it directly (harness helper
`write_cf_config`)."""
import base64
import json
import os
import tempfile
import time
import uuid

from cloud_controller import guid_for


def _segment(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def make_token(user: str, lifetime: int = 3600, **claims) -> str:
    """A UAA-style access token (JWT) for `user`; the signature is not a real one."""
    now = int(time.time())
    payload = {
        "jti": uuid.uuid4().hex,
        "sub": str(uuid.uuid5(uuid.NAMESPACE_DNS, user)),
        "scope": ["cloud_controller.read", "cloud_controller.write", "openid"],
        "client_id": "cf",
        "cid": "cf",
        "grant_type": "password",
        "user_id": str(uuid.uuid5(uuid.NAMESPACE_DNS, user)),
        "origin": "uaa",
        "user_name": user,
        "email": user if "@" in user else f"{user}@example.com",
        "iat": now,
        "exp": now + lifetime,
        "iss": "https://uaa.example.com/oauth/token",
        "zid": "uaa",
        "aud": ["cloud_controller", "openid", "cf"],
    }
    payload.update(claims)
    header = {"alg": "HS256", "typ": "JWT"}
    return ".".join([_segment(json.dumps(header).encode()),
                     _segment(json.dumps(payload).encode()),
                     _segment(b"not-a-real-signature")])


def user_of(config: dict) -> str:
    """The user name in the config's access token; "" when it holds none."""
    token = (config.get("AccessToken") or "").split(" ")[-1]
    try:
        payload = token.split(".")[1]
        claims = json.loads(base64.urlsafe_b64decode(payload + "=" * (-len(payload) % 4)))
    except (IndexError, ValueError):
        return ""
    return claims.get("user_name", "") if isinstance(claims, dict) else ""


def config_path(cf_home: str) -> str:
    return os.path.join(cf_home, ".cf", "config.json")


def cf_home_from_env(env=None) -> str:
    env = os.environ if env is None else env
    return env.get("CF_HOME") or env.get("HOME") or "."


def read(cf_home: str):
    try:
        with open(config_path(cf_home), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def write(cf_home: str, config: dict):
    path = config_path(cf_home)
    os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
    fd, temp = tempfile.mkstemp(dir=os.path.dirname(path), prefix=".config-")
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        json.dump(config, f, indent=2)
        f.write("\n")
    os.replace(temp, path)


def make_config(target="https://api.example.com", user="user@example.com", org=None,
                org_guid=None, space=None, space_guid=None, token=None) -> dict:
    """A config.json as the tool leaves it after a log-in. `org` and `space`
    are names; their GUIDs default to the ones the fake Cloud Controller gives
    entities of those names. An org or space of None leaves it untargeted
    (empty GUID and name). `token` replaces the whole "AccessToken" value."""
    if org is not None and org_guid is None:
        org_guid = guid_for("org", org)
    if space is not None and space_guid is None:
        space_guid = guid_for("space", org_guid or "", space)
    return {
        "ConfigVersion": 3,
        "Target": target,
        "APIVersion": "2.150.0",
        "AuthorizationEndpoint": target.replace("://api.", "://login.", 1),
        "UaaEndpoint": target.replace("://api.", "://uaa.", 1),
        "AccessToken": token if token is not None else "bearer " + make_token(user),
        "RefreshToken": uuid.uuid4().hex + "-r",
        "UAAOAuthClient": "cf",
        "UAAOAuthClientSecret": "",
        "SSHOAuthClient": "ssh-proxy",
        "OrganizationFields": {"GUID": org_guid or "", "Name": org or "",
                               "QuotaDefinition": {"name": "", "memory_limit": 0}},
        "SpaceFields": {"GUID": space_guid or "", "Name": space or "", "AllowSSH": False},
        "SSLDisabled": False,
        "AsyncTimeout": 0,
        "Trace": "",
        "ColorEnabled": "",
        "Locale": "",
        "PluginRepos": [],
        "MinCLIVersion": "",
        "MinRecommendedCLIVersion": "",
    }
