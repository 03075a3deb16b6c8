# Source collection by folder, so that a new file joins its library without editing CMake.
# Qt code lives in ui/ folders (src/ui and src/<subsystem>/ui); everything else is Qt-free.
set(VMR_SRC ${CMAKE_CURRENT_LIST_DIR}/../src)
cmake_path(NORMAL_PATH VMR_SRC)

function(vmr_collect_core_sources out)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${VMR_SRC}/*.cpp)
    list(FILTER all EXCLUDE REGEX "/ui/")
    list(FILTER all EXCLUDE REGEX "/src/main\\.cpp$")
    list(FILTER all EXCLUDE REGEX "_qt\\.cpp$")
    set(${out} ${all} PARENT_SCOPE)
endfunction()

function(vmr_collect_gui_sources out)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS ${VMR_SRC}/*.cpp ${VMR_SRC}/*.h)
    set(gui "")
    foreach(f IN LISTS all)
        # *_main.cpp in a ui/ folder is the main of a tool of its own.
        if(f MATCHES "_main\\.cpp$")
            continue()
        endif()
        if(f MATCHES "/ui/" OR f MATCHES "_qt\\.(cpp|h)$")
            list(APPEND gui ${f})
        endif()
    endforeach()
    set(${out} ${gui} PARENT_SCOPE)
endfunction()
