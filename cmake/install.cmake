# What `cmake --install` (and so `make install` and the package) puts in place.
include(GNUInstallDirs)
install(TARGETS zorvit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The completion scripts, each where its shell looks for it.
install(FILES ${PROJECT_SOURCE_DIR}/completions/zorvit.bash
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME zorvit)
install(FILES ${PROJECT_SOURCE_DIR}/completions/_zorvit
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
install(FILES ${PROJECT_SOURCE_DIR}/completions/zorvit.fish
  DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

# The man page with the version filled in, compressed as Debian keeps man
# pages (-n: no name or time stamp, so the same page gives the same bytes).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(ZORVIT_MAN_PAGE ${CMAKE_BINARY_DIR}/man/zorvit.1)
configure_file(${PROJECT_SOURCE_DIR}/doc/zorvit.1 ${ZORVIT_MAN_PAGE} @ONLY)
add_custom_command(OUTPUT ${ZORVIT_MAN_PAGE}.gz
  COMMAND ${GZIP_PROGRAM} -9 -n -k -f ${ZORVIT_MAN_PAGE}
  DEPENDS ${ZORVIT_MAN_PAGE}
  COMMENT "Compressing the man page")
add_custom_target(man_page ALL DEPENDS ${ZORVIT_MAN_PAGE}.gz)
install(FILES ${ZORVIT_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
