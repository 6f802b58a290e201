# Debian package built by CPack (`make package`).
