# Part of the install script (see VmrInstall.cmake): VMR_DESKTOP_TOOL, VMR_BIN_DIR, VMR_DATA_DIR
# and VMR_STAGE_DIR are set before it runs.
foreach(var VMR_BIN_DIR VMR_DATA_DIR)
    if(NOT IS_ABSOLUTE "${${var}}")
        set(${var} "${CMAKE_INSTALL_PREFIX}/${${var}}")
    endif()
endforeach()

file(REMOVE_RECURSE "${VMR_STAGE_DIR}")
execute_process(COMMAND "${VMR_DESKTOP_TOOL}" "${VMR_BIN_DIR}/vmr" "${VMR_STAGE_DIR}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "The desktop files could not be written (${rc}).")
endif()
file(INSTALL "${VMR_STAGE_DIR}/applications" "${VMR_STAGE_DIR}/mime" "${VMR_STAGE_DIR}/icons"
     DESTINATION "${VMR_DATA_DIR}")

# Straight into the live folders (no DESTDIR staging): the desktop's caches are rebuilt where
# its tools exist, so that the file type and the icons are known at once.
if("$ENV{DESTDIR}" STREQUAL "")
    find_program(VMR_UPDATE_MIME update-mime-database)
    find_program(VMR_UPDATE_DESKTOP update-desktop-database)
    find_program(VMR_UPDATE_ICONS gtk-update-icon-cache)
    if(VMR_UPDATE_MIME)
        execute_process(COMMAND "${VMR_UPDATE_MIME}" "${VMR_DATA_DIR}/mime")
    endif()
    if(VMR_UPDATE_DESKTOP)
        execute_process(COMMAND "${VMR_UPDATE_DESKTOP}" -q "${VMR_DATA_DIR}/applications")
    endif()
    if(VMR_UPDATE_ICONS AND EXISTS "${VMR_DATA_DIR}/icons/hicolor/index.theme")
        execute_process(COMMAND "${VMR_UPDATE_ICONS}" -q -t "${VMR_DATA_DIR}/icons/hicolor")
    endif()
endif()
