# cmake --install <build> [--prefix <folder>]: the program into bin, and into share its desktop
# entry, the MIME type of its logs and its icons. The desktop files are written by the program's
# own code at install time, so that the entry names the program under the prefix then in use.
include(GNUInstallDirs)
install(TARGETS vmr RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(CODE "
set(VMR_DESKTOP_TOOL \"$<TARGET_FILE:vmr-desktop-files>\")
set(VMR_BIN_DIR \"${CMAKE_INSTALL_BINDIR}\")
set(VMR_DATA_DIR \"${CMAKE_INSTALL_DATADIR}\")
set(VMR_STAGE_DIR \"${CMAKE_BINARY_DIR}/desktop-files\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/InstallDesktopFiles.cmake)
