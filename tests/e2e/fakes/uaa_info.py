"""What the fake UAA tells anyone who asks, without a token: its info page
/login and its public signing keys /token_keys."""
import uaa_records


def info(fake) -> dict:
    """The info page: the prompts of a plain server, with the passcode prompt
    and the log-in links only once an outside identity provider shows one."""
    login = fake.login_url or fake.url
    prompts = {"username": ["text", "Email"], "password": ["password", "Password"]}
    page = {"app": {"version": "4.30.0"}, "zone_name": "uaa",
            "links": {"uaa": fake.url, "login": login}}
    if fake.identity_providers:
        prompts["passcode"] = ["password",
                               f"Temporary Authentication Code ( Get one at {login}/passcode )"]
        page["idpDefinitions"] = {origin: f"{login}/saml2/authenticate/{origin}"
                                  for origin in fake.identity_providers}
        page["showLoginLinks"] = True
    page.update({"prompts": prompts, "commit_id": "fake", "timestamp": uaa_records.timestamp()})
    return page


def token_keys(fake) -> dict:
    """Public keys only, to anyone: shared (MAC) keys are listed only to a
    client with uaa.resource, and this server signs with none."""
    return {"keys": [key.jwk() for key in fake.signing_keys]}
