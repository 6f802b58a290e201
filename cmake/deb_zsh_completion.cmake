# Run by CPack on the staged files before it builds the Debian package.
# Debian's zsh finds the completion functions of packages in
# /usr/share/zsh/vendor-completions; /usr/share/zsh/site-functions, where
# `make install` puts them as zsh's own prefix layout has it, is not on its
# $fpath.
set(zsh "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/zsh")
if(EXISTS "${zsh}/site-functions/_zorvit")
  file(MAKE_DIRECTORY "${zsh}/vendor-completions")
  file(RENAME "${zsh}/site-functions/_zorvit" "${zsh}/vendor-completions/_zorvit")
  file(GLOB left "${zsh}/site-functions/*")
  if(NOT left)
    file(REMOVE_RECURSE "${zsh}/site-functions")
  endif()
endif()
