# Debian package built by CPack (`make package`).
set(ZORVIT_PACKAGE_MAINTAINER "Zorvit CLI team <zorvit-cli@zorvit.io>"
  CACHE STRING "Maintainer named in the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zorvit)
set(CPACK_PACKAGE_VENDOR "Zorvit")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "command-line tool for developers on the Zorvit platform")
set(CPACK_PACKAGE_DESCRIPTION "\
zorvit runs the Cloud Foundry tool cf with instant shell completion of
command and entity names, logs in to the platform's regions, creates the
platform's services with the OAuth client each needs on a UAA instance,
prints service credentials, and manages the OAuth clients and users of
UAA instances.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_zsh_completion.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZORVIT_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Depends is worked out by dpkg-shlibdeps from the libraries the binary
# really loads. For the release binary that is the C library alone: the
# C++ runtime and libmd's MD5 are linked in statically, so libmd0,
# libstdc++6 and libgcc-s1 are not needed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is opened only by the commands that talk to a UAA server; without
# it everything else works.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libcurl4)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cf8-cli | cf7-cli | cf-cli")

include(CPack)
