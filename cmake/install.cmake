# What `cmake --install` (and so `make install` and the package) puts in place.
include(GNUInstallDirs)
install(TARGETS zorvit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
