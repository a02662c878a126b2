# Precompiled headers: the Qt and standard headers nearly every source of a library
# includes, and the test programs' extra ones. Compiling them once per library and once
# per test folder instead of once per source is most of a cold build's time.
set(VTL_PCH_HEADERS
    <QByteArray> <QHash> <QJsonArray> <QJsonDocument> <QJsonObject> <QJsonValue> <QList> <QMap>
    <QObject> <QRegularExpression> <QSet> <QString> <QStringList> <QVariant>
    <algorithm> <cmath> <functional> <memory> <optional> <vector>)
set(VTL_TEST_PCH_HEADERS ${VTL_PCH_HEADERS}
    <QCoreApplication> <QDir> <QElapsedTimer> <QFile> <QProcess> <QSignalSpy> <QTemporaryDir> <QTest>
    <common/testpaths.h>)

# Qt's test library puts the test folder's build and source paths into every test object, as
# absolute paths that differ from one checkout to the next and so defeat the compiler cache.
# The tests take the build folder from tests/common/testpaths.h at run time instead.
if(TARGET Qt6::Test)
    get_target_property(_qt_test_defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
    list(FILTER _qt_test_defs EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
    set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${_qt_test_defs}")
endif()

# vtl_enable_moc(<target> <sources...>): moc runs only for the files that declare
# meta-objects (or include a moc output); a target without any gets no moc step at all.
function(vtl_enable_moc target)
    set(_moc FALSE)
    foreach(_src IN LISTS ARGN)
        file(STRINGS "${_src}" _hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \"moc_|\\.moc\"" LIMIT_COUNT 1)
        if(_hits)
            set(_moc TRUE)
        else()
            set_source_files_properties("${_src}" PROPERTIES SKIP_AUTOMOC ON)
        endif()
    endforeach()
    set_target_properties(${target} PROPERTIES AUTOMOC ${_moc})
endfunction()

# What the sanitizers of the build need at run time: a finding fails the test, and Qt's own
# leaks and races that are none are named in the suppression files.
set(VTL_SANITIZER_TEST_ENV)
if(VTL_SANITIZE)
    set(VTL_SANITIZER_TEST_ENV
        "ASAN_OPTIONS=detect_leaks=1"
        "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1"
        "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp")
elseif(VTL_SANITIZE_THREAD)
    # Qt itself is not instrumented; see tests/tsan.supp.
    set(VTL_SANITIZER_TEST_ENV
        "TSAN_OPTIONS=ignore_noninstrumented_modules=1:history_size=7:second_deadlock_stack=1:suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp")
endif()

# vtl_drop_nested(<list-var>): drop the files that lie in a subfolder with a CMakeLists.txt
# of its own; such a folder is a library (or test folder) by itself.
function(vtl_drop_nested list_var)
    set(_kept)
    foreach(_f IN LISTS ${list_var})
        get_filename_component(_dir "${_f}" DIRECTORY)
        set(_nested FALSE)
        while(NOT _dir STREQUAL CMAKE_CURRENT_SOURCE_DIR AND _dir MATCHES "^${CMAKE_CURRENT_SOURCE_DIR}/")
            if(EXISTS "${_dir}/CMakeLists.txt")
                set(_nested TRUE)
                break()
            endif()
            get_filename_component(_dir "${_dir}" DIRECTORY)
        endwhile()
        if(NOT _nested)
            list(APPEND _kept "${_f}")
        endif()
    endforeach()
    set(${list_var} ${_kept} PARENT_SCOPE)
endfunction()

# Our libraries are shared in a test build (VTL_SHARED_LIBS): the test programs then link
# them instead of each carrying its own copy. The programs are linked statically otherwise.
if(VTL_SHARED_LIBS)
    set(VTL_LIBRARY_TYPE SHARED)
else()
    set(VTL_LIBRARY_TYPE STATIC)
endif()

# vtl_split_debug_info(<target>): after each link the target's debug information moves into
# "<file>.debug" beside it, and the file keeps only a debug link to it (VTL_SPLIT_DEBUG_INFO).
function(vtl_split_debug_info target)
    if(NOT VTL_SPLIT_DEBUG_INFO OR NOT TARGET ${target})
        return()
    endif()
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_OBJCOPY}" --only-keep-debug "$<TARGET_FILE:${target}>" "$<TARGET_FILE:${target}>.debug"
        COMMAND "${CMAKE_OBJCOPY}" --strip-debug "--add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug"
                "$<TARGET_FILE:${target}>"
        WORKING_DIRECTORY "$<TARGET_FILE_DIR:${target}>"
        VERBATIM)
endfunction()

# vtl_add_library(<target> [EXCLUDE <files...>]): one library from every source under the
# current folder but the excluded ones (relative to it, e.g. a program's main.cpp).
function(vtl_add_library target)
    cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "EXCLUDE")
    file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    vtl_drop_nested(_srcs)
    foreach(_excluded IN LISTS _arg_EXCLUDE)
        list(REMOVE_ITEM _srcs "${CMAKE_CURRENT_SOURCE_DIR}/${_excluded}")
    endforeach()
    # A folder whose code has not started yet gives no target; callers test if(TARGET ...).
    if(NOT _srcs)
        return()
    endif()
    add_library(${target} ${VTL_LIBRARY_TYPE} ${_srcs})
    if(VTL_LIBRARY_TYPE STREQUAL "SHARED")
        vtl_split_debug_info(${target})
    endif()
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}")
    vtl_enable_moc(${target} ${_srcs})
    if(VTL_PCH)
        target_precompile_headers(${target} PRIVATE ${VTL_PCH_HEADERS})
    endif()
endfunction()

# _vtl_test_settings(<target> <libs...>): what a test and its folder's precompiled header share.
function(_vtl_test_settings target)
    target_link_libraries(${target} PRIVATE ${ARGN} Qt6::Test vtl_testpaths)
    target_include_directories(${target} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
    # QTEST_MAIN and QFINDTESTDATA resolve the relative source file names that the compiler
    # cache leaves in the objects against the folder the compiler ran in: the build's root,
    # taken at run time from common/testpaths.h.
    target_compile_definitions(${target} PRIVATE "QT_TESTCASE_BUILDDIR=vtltest::buildDir()")
endfunction()

# vtl_test_uses_program(<test-target> <program-target>): the test runs the program, built
# before it, and finds it with vtltest::programPath("<program-target>").
function(vtl_test_uses_program test program)
    if(TARGET ${test})
        add_dependencies(${test} ${program})
        set_property(GLOBAL APPEND PROPERTY VTL_TEST_PROGRAMS ${program})
    endif()
endfunction()

# vtl_add_tests(<libs...>): one test executable per tst_*.cpp in the current folder
# (and below), linked with the given libraries and registered with CTest.
function(vtl_add_tests)
    file(GLOB_RECURSE _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
    vtl_drop_nested(_tests)
    if(NOT _tests)
        return()
    endif()
    file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REPLACE "/" "_" _prefix "${_rel}")

    # Tests linked with the same libraries have the same compile flags and so share one
    # precompiled header, across folders too, built by a small target of those settings.
    string(MAKE_C_IDENTIFIER "${ARGN}" _libs_key)
    get_property(_pch_target GLOBAL PROPERTY "VTL_TEST_PCH_${_libs_key}")
    if(VTL_PCH AND NOT _pch_target)
        set(_pch_target "${_prefix}_tests_pch")
        set(_stub "${CMAKE_CURRENT_BINARY_DIR}/${_pch_target}.cpp")
        if(NOT EXISTS "${_stub}")
            file(WRITE "${_stub}" "// Owner of the tests' precompiled header.\n")
        endif()
        add_library(${_pch_target} OBJECT "${_stub}")
        set_target_properties(${_pch_target} PROPERTIES AUTOMOC OFF)
        _vtl_test_settings(${_pch_target} ${ARGN})
        target_precompile_headers(${_pch_target} PRIVATE ${VTL_TEST_PCH_HEADERS})
        set_property(GLOBAL PROPERTY "VTL_TEST_PCH_${_libs_key}" ${_pch_target})
    endif()

    foreach(_src IN LISTS _tests)
        get_filename_component(_name "${_src}" NAME_WE)
        set(_target "${_prefix}_${_name}")
        add_executable(${_target} "${_src}")
        _vtl_test_settings(${_target} ${ARGN})
        if(NOT VTL_PCH)
            # For QT_TESTCASE_BUILDDIR; the precompiled header declares vtltest::buildDir() otherwise.
            target_compile_options(${_target} PRIVATE -include common/testpaths.h)
        endif()
        file(STRINGS "${_src}" _own_moc REGEX "#include \"${_name}\\.moc\"" LIMIT_COUNT 1)
        if(_own_moc)
            # A test that includes its own moc output needs that one moc run and nothing
            # of automoc's per-target step and extra source.
            set(_moc_dir "${CMAKE_CURRENT_BINARY_DIR}/${_target}_moc")
            qt_generate_moc("${_src}" "${_moc_dir}/${_name}.moc" TARGET ${_target})
            target_sources(${_target} PRIVATE "${_moc_dir}/${_name}.moc")
            target_include_directories(${_target} PRIVATE "${_moc_dir}")
            set_target_properties(${_target} PROPERTIES AUTOMOC OFF)
        else()
            vtl_enable_moc(${_target} "${_src}")
        endif()
        if(VTL_PCH)
            target_precompile_headers(${_target} REUSE_FROM ${_pch_target})
        endif()
        add_test(NAME ${_target} COMMAND ${_target})
        set(_env QT_QPA_PLATFORM=offscreen ${VTL_SANITIZER_TEST_ENV})
        set_tests_properties(${_target} PROPERTIES
            ENVIRONMENT "${_env}"
            TIMEOUT 300)
    endforeach()
endfunction()

# vtl_add_programs(<out-var> <glob>): one executable per source of the current folder that
# matches the glob, linked with the libraries; the target names go to <out-var>.
function(vtl_add_programs out_var pattern)
    file(GLOB _srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${pattern}")
    set(_targets)
    foreach(_src IN LISTS _srcs)
        get_filename_component(_name "${_src}" NAME_WE)
        add_executable(${_name} "${_src}")
        target_link_libraries(${_name} PRIVATE vtl_core $<$<TARGET_EXISTS:vtl_comm>:vtl_comm>
            $<$<TARGET_EXISTS:vtl_runtime>:vtl_runtime>)
        target_include_directories(${_name} PRIVATE "${CMAKE_SOURCE_DIR}")
        vtl_enable_moc(${_name} "${_src}")
        list(APPEND _targets ${_name})
    endforeach()
    set(${out_var} ${_targets} PARENT_SCOPE)
endfunction()
