# vtl_add_library(<target> <folder>): one static library from every source under the folder.
function(vtl_add_library target)
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    # A folder whose code has not started yet gives no target; callers test if(TARGET ...).
    if(NOT _srcs)
        return()
    endif()
    add_library(${target} STATIC ${_srcs})
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
endfunction()

# vtl_add_tests(<libs...>): one test executable per tst_*.cpp in the current folder
# (and below), linked with the given libraries and registered with CTest.
function(vtl_add_tests)
    file(GLOB_RECURSE _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
    file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REPLACE "/" "_" _prefix "${_rel}")
    foreach(_src IN LISTS _tests)
        get_filename_component(_name "${_src}" NAME_WE)
        set(_target "${_prefix}_${_name}")
        add_executable(${_target} "${_src}")
        target_link_libraries(${_target} PRIVATE ${ARGN} Qt6::Test)
        target_include_directories(${_target} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
        target_compile_definitions(${_target} PRIVATE VTL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
        add_test(NAME ${_target} COMMAND ${_target})
        set(_env "QT_QPA_PLATFORM=offscreen")
        if(VTL_SANITIZE_THREAD)
            # Qt itself is not instrumented; see tests/tsan.supp.
            list(APPEND _env "TSAN_OPTIONS=ignore_noninstrumented_modules=1 history_size=7 suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp")
        endif()
        set_tests_properties(${_target} PROPERTIES
            ENVIRONMENT "${_env}"
            TIMEOUT 300)
    endforeach()
endfunction()
