# Snap7, the S7 protocol library (LGPL-3.0), linked statically. scripts/setup.sh builds it
# from a pinned package into VTL_SNAP7_ROOT; nothing is fetched here.
set(VTL_SNAP7_ROOT "/opt/vantelo/snap7" CACHE PATH "Prefix holding include/snap7.h and lib/libsnap7.a")

if(NOT TARGET Snap7::snap7)
    find_path(SNAP7_INCLUDE_DIR snap7.h PATHS "${VTL_SNAP7_ROOT}/include" NO_DEFAULT_PATH)
    find_library(SNAP7_LIBRARY NAMES libsnap7.a PATHS "${VTL_SNAP7_ROOT}/lib" NO_DEFAULT_PATH)
    if(NOT SNAP7_INCLUDE_DIR OR NOT SNAP7_LIBRARY)
        message(FATAL_ERROR "Snap7 not found under ${VTL_SNAP7_ROOT}: run scripts/setup.sh")
    endif()
    find_package(Threads REQUIRED)
    add_library(Snap7::snap7 STATIC IMPORTED GLOBAL)
    set_target_properties(Snap7::snap7 PROPERTIES
        IMPORTED_LOCATION "${SNAP7_LIBRARY}"
        INTERFACE_LINK_LIBRARIES Threads::Threads)
    # A system include: the library's header is not held to our warning flags.
    target_include_directories(Snap7::snap7 SYSTEM INTERFACE "${SNAP7_INCLUDE_DIR}")
endif()
