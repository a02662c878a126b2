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

# A library's sources are compiled a few at a time, each batch as one source (a unity
# build): the Qt headers and templates they share are parsed and instantiated once per batch,
# which takes 40 % or more off their compile time. None of a library's sources may then
# define a file-scope name that another defines or a header of it declares
# (scripts/check_file_scopes.py, a test). 0 compiles each source on its own.
set(VTL_UNITY_BATCH 16 CACHE STRING "Sources of a library compiled together (0: each on its own)")

# _vtl_write_if_changed(<file> <content>): a made source is written only when it changes, so
# that a new configure run rebuilds nothing.
function(_vtl_write_if_changed path content)
    set(_old)
    if(EXISTS "${path}")
        file(READ "${path}" _old)
    endif()
    if(NOT _old STREQUAL content)
        file(WRITE "${path}" "${content}")
    endif()
endfunction()

# _vtl_included_sources(<target>): the target compiles sources included into made ones. A
# source's own types, held by another type of it, are then no cause for a warning: GCC takes
# the included file for a header that several sources would share.
function(_vtl_included_sources target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()

# _vtl_unity_sources(<target> <sources...>): the target's .cpp files, in path order, compiled
# VTL_UNITY_BATCH at a time through made sources that include them. The files stay sources of
# the target, for moc, but are not compiled by themselves. The includes are relative to the
# checkout, so that another checkout takes the objects from the compiler cache.
function(_vtl_unity_sources target)
    set(_cpps ${ARGN})
    list(FILTER _cpps INCLUDE REGEX "\\.cpp$")
    list(SORT _cpps)
    set(_units)
    set(_code)
    set(_count 0)
    list(LENGTH _cpps _left)
    foreach(_src IN LISTS _cpps)
        file(RELATIVE_PATH _include "${CMAKE_SOURCE_DIR}" "${_src}")
        string(APPEND _code "#include \"${_include}\"\n")
        math(EXPR _count "${_count} + 1")
        math(EXPR _left "${_left} - 1")
        if(_count GREATER_EQUAL VTL_UNITY_BATCH OR _left EQUAL 0)
            list(LENGTH _units _index)
            set(_unit "${CMAKE_CURRENT_BINARY_DIR}/${target}_unity${_index}.cpp")
            set(_code "// Sources of ${target} compiled together, made by vtl_add_library.\n${_code}")
            _vtl_write_if_changed("${_unit}" "${_code}")
            list(APPEND _units "${_unit}")
            set(_code)
            set(_count 0)
        endif()
    endforeach()
    set_source_files_properties(${_cpps} PROPERTIES HEADER_FILE_ONLY ON)
    target_sources(${target} PRIVATE ${_units})
    _vtl_included_sources(${target})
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
    if(VTL_UNITY_BATCH GREATER 0)
        _vtl_unity_sources(${target} ${_srcs})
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
    # A test's own classes may hold its file's private types.
    _vtl_included_sources(${target})
endfunction()

# A folder's tests are compiled a few sources at a time into one program (VTL_TEST_BATCH
# sources to a program): the precompiled header and the project's headers are read once per
# program instead of once per test, and the tests' own code goes without optimisation, which
# the libraries they test keep. Most of a cold test build's time went there; twenty to a
# program compile in 30 % less time than ten. Each test keeps its CTest entry and a link of
# its name beside the program, which runs it.
set(VTL_TEST_BATCH 20 CACHE STRING "Test sources compiled together into one test program")

# vtl_test_target(<out-var> <test>): the program that holds the test (a name such as
# studio_app_tst_endtoend); empty when there is no such test.
function(vtl_test_target out_var test)
    get_property(_target GLOBAL PROPERTY "VTL_TEST_TARGET_${test}")
    set(${out_var} "${_target}" PARENT_SCOPE)
endfunction()

# vtl_add_xvfb_test(<test> [WINDOW_MANAGER]): the test once more as <test>_xvfb, against a
# real X server (xvfb-run, the xcb platform), when xvfb-run is there; with WINDOW_MANAGER also
# as <test>_xvfb_wm, with a window manager (openbox) running on that server, when it is there.
# The plain entry runs offscreen, where such a test skips.
function(vtl_add_xvfb_test test)
    cmake_parse_arguments(PARSE_ARGV 1 _arg "WINDOW_MANAGER" "" "")
    vtl_test_target(_target ${test})
    find_program(VTL_XVFB_RUN xvfb-run)
    if(NOT _target OR NOT VTL_XVFB_RUN)
        return()
    endif()
    set(_xvfb "${VTL_XVFB_RUN}" -a -s "-screen 0 1600x1000x24")
    set(_program "$<TARGET_FILE_DIR:${_target}>/${test}")
    set(_env QT_QPA_PLATFORM=xcb ${VTL_SANITIZER_TEST_ENV})
    add_test(NAME ${test}_xvfb COMMAND ${_xvfb} "${_program}")
    set_tests_properties(${test}_xvfb PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 900)
    find_program(VTL_OPENBOX openbox)
    if(_arg_WINDOW_MANAGER AND VTL_OPENBOX)
        add_test(NAME ${test}_xvfb_wm
            COMMAND ${_xvfb} sh "${CMAKE_SOURCE_DIR}/tests/common/withwindowmanager.sh" "${VTL_OPENBOX}" "${_program}")
        set_tests_properties(${test}_xvfb_wm PROPERTIES ENVIRONMENT "${_env}" TIMEOUT 900)
    endif()
endfunction()

# vtl_test_uses_program(<test> <program-target>): the test runs the program, built before
# it, and finds it with vtltest::programPath("<program-target>").
function(vtl_test_uses_program test program)
    vtl_test_target(_target ${test})
    if(_target)
        add_dependencies(${_target} ${program})
        set_property(GLOBAL APPEND PROPERTY VTL_TEST_PROGRAMS ${program})
    endif()
endfunction()

# _vtl_write_named_mains(<file> <names> <sources>): the source of one program made of several
# programs' sources, each main renamed, that runs the one its name or first argument names
# (common/testmain.h).
function(_vtl_write_named_mains path names sources)
    set(_code "// Several programs' sources in one program, made by cmake/VtlHelpers.cmake; each main is renamed.\n")
    set(_table)
    set(_n 0)
    foreach(_src IN LISTS sources)
        list(GET names ${_n} _name)
        # Relative to the checkout, so that the file is the same in every checkout.
        file(RELATIVE_PATH _include "${CMAKE_SOURCE_DIR}" "${_src}")
        string(APPEND _code "#define main vtltest_main_${_n}\n#include \"${_include}\"\n#undef main\n")
        string(APPEND _table "        {\"${_name}\", &vtltest_main_${_n}},\n")
        math(EXPR _n "${_n} + 1")
    endforeach()
    string(APPEND _code "
#include \"common/testmain.h\"

int main(int argc, char **argv)
{
    static const vtltest::NamedMain mains[] = {
${_table}    };
    return vtltest::runNamedMain(mains, int(sizeof mains / sizeof *mains), argc, argv);
}
")
    _vtl_write_if_changed("${path}" "${_code}")
endfunction()

# vtl_add_shot(<name> <source> <library> [<libs>...]): a program run by hand (a screenshot
# under Xvfb, say). The shots of one library are compiled together into one program, made by
# vtl_add_shot_programs; each runs from a link of its name in its own folder, as before.
function(vtl_add_shot name source library)
    set_property(GLOBAL APPEND PROPERTY VTL_SHOT_LIBRARIES ${library})
    set_property(GLOBAL APPEND PROPERTY "VTL_SHOT_LIBS_${library}" ${library} ${ARGN})
    set_property(GLOBAL APPEND PROPERTY "VTL_SHOT_NAMES_${library}" ${name})
    set_property(GLOBAL APPEND PROPERTY "VTL_SHOT_SOURCES_${library}" "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
    set_property(GLOBAL APPEND PROPERTY "VTL_SHOT_FOLDERS_${library}" "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()

# vtl_add_shot_programs(): the programs of the shots added so far, one per library.
function(vtl_add_shot_programs)
    get_property(_libraries GLOBAL PROPERTY VTL_SHOT_LIBRARIES)
    list(REMOVE_DUPLICATES _libraries)
    foreach(_library IN LISTS _libraries)
        get_property(_libs GLOBAL PROPERTY "VTL_SHOT_LIBS_${_library}")
        get_property(_names GLOBAL PROPERTY "VTL_SHOT_NAMES_${_library}")
        get_property(_srcs GLOBAL PROPERTY "VTL_SHOT_SOURCES_${_library}")
        get_property(_folders GLOBAL PROPERTY "VTL_SHOT_FOLDERS_${_library}")
        list(REMOVE_DUPLICATES _libs)
        set(_target "${_library}_shots")
        set(_unity "${CMAKE_CURRENT_BINARY_DIR}/${_target}.cpp")
        _vtl_write_named_mains("${_unity}" "${_names}" "${_srcs}")
        add_executable(${_target} "${_unity}")
        target_link_libraries(${_target} PRIVATE ${_libs} vtl_testpaths)
        target_include_directories(${_target} PRIVATE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests")
        set_target_properties(${_target} PROPERTIES AUTOMOC OFF)
        _vtl_included_sources(${_target})
        foreach(_name _folder IN ZIP_LISTS _names _folders)
            add_custom_command(TARGET ${_target} POST_BUILD
                COMMAND "${CMAKE_COMMAND}" -E create_symlink "$<TARGET_FILE:${_target}>" "${_folder}/${_name}"
                VERBATIM)
        endforeach()
    endforeach()
endfunction()

# vtl_add_tests(<libs...> [ALONE <tst_name...>]): every tst_*.cpp of the current folder (and
# below) as a test, linked with the given libraries and registered with CTest. The tests
# named after ALONE get a program of their own: one that links more than its folder's
# libraries (a resource library, say) keeps that to itself.
function(vtl_add_tests)
    cmake_parse_arguments(PARSE_ARGV 0 _arg "" "" "ALONE")
    set(_libs ${_arg_UNPARSED_ARGUMENTS})
    file(GLOB_RECURSE _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
    vtl_drop_nested(_tests)
    if(NOT _tests)
        return()
    endif()
    list(SORT _tests)
    file(RELATIVE_PATH _rel "${CMAKE_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REPLACE "/" "_" _prefix "${_rel}")

    # Tests linked with the same libraries have the same compile flags and so share one
    # precompiled header, across folders too, built by a small target of those settings.
    string(MAKE_C_IDENTIFIER "${_libs}" _libs_key)
    get_property(_pch_target GLOBAL PROPERTY "VTL_TEST_PCH_${_libs_key}")
    if(VTL_PCH AND NOT _pch_target)
        set(_pch_target "${_prefix}_tests_pch")
        set(_stub "${CMAKE_CURRENT_BINARY_DIR}/${_pch_target}.cpp")
        if(NOT EXISTS "${_stub}")
            file(WRITE "${_stub}" "// Owner of the tests' precompiled header.\n")
        endif()
        add_library(${_pch_target} OBJECT "${_stub}")
        set_target_properties(${_pch_target} PROPERTIES AUTOMOC OFF)
        _vtl_test_settings(${_pch_target} ${_libs})
        target_precompile_headers(${_pch_target} PRIVATE ${VTL_TEST_PCH_HEADERS})
        set_property(GLOBAL PROPERTY "VTL_TEST_PCH_${_libs_key}" ${_pch_target})
    endif()

    # The batches: the tests of one source folder in name order, VTL_TEST_BATCH to a
    # program; each ALONE test in one of its own. The files of a folder may be compiled
    # together, so their file-scope names must differ from each other's.
    set(_batches)
    set(_open)
    set(_count 0)
    set(_open_dir)
    foreach(_src IN LISTS _tests)
        get_filename_component(_name "${_src}" NAME_WE)
        get_filename_component(_dir "${_src}" DIRECTORY)
        if(_name IN_LIST _arg_ALONE)
            list(APPEND _batches "${_src}")
            continue()
        endif()
        if(_open AND NOT _dir STREQUAL _open_dir)
            list(APPEND _batches "${_open}")
            set(_open)
            set(_count 0)
        endif()
        set(_open_dir "${_dir}")
        if(_open)
            string(APPEND _open "|${_src}")
        else()
            set(_open "${_src}")
        endif()
        math(EXPR _count "${_count} + 1")
        if(_count GREATER_EQUAL VTL_TEST_BATCH)
            list(APPEND _batches "${_open}")
            set(_open)
            set(_count 0)
        endif()
    endforeach()
    if(_open)
        list(APPEND _batches "${_open}")
    endif()

    set(_index 0)
    foreach(_batch IN LISTS _batches)
        math(EXPR _index "${_index} + 1")
        set(_target "${_prefix}_tests${_index}")
        string(REPLACE "|" ";" _srcs "${_batch}")
        set(_moc_dir "${CMAKE_CURRENT_BINARY_DIR}/${_target}_moc")
        set(_unity "${CMAKE_CURRENT_BINARY_DIR}/${_target}.cpp")
        set(_mocs)
        set(_names)
        foreach(_src IN LISTS _srcs)
            get_filename_component(_name "${_src}" NAME_WE)
            qt_generate_moc("${_src}" "${_moc_dir}/${_name}.moc" TARGET ${_target})
            list(APPEND _mocs "${_moc_dir}/${_name}.moc")
            list(APPEND _names "${_prefix}_${_name}")
        endforeach()
        _vtl_write_named_mains("${_unity}" "${_names}" "${_srcs}")

        add_executable(${_target} "${_unity}" ${_mocs})
        set_source_files_properties(${_mocs} PROPERTIES HEADER_FILE_ONLY ON)
        _vtl_test_settings(${_target} ${_libs})
        target_include_directories(${_target} PRIVATE "${_moc_dir}")
        set_target_properties(${_target} PROPERTIES AUTOMOC OFF)
        if(NOT VTL_PCH)
            # For QT_TESTCASE_BUILDDIR; the precompiled header declares vtltest::buildDir() otherwise.
            target_compile_options(${_target} PRIVATE -include common/testpaths.h)
        endif()
        if(VTL_PCH)
            target_precompile_headers(${_target} REUSE_FROM ${_pch_target})
        endif()

        set(_env QT_QPA_PLATFORM=offscreen ${VTL_SANITIZER_TEST_ENV})
        foreach(_test IN LISTS _names)
            set_property(GLOBAL PROPERTY "VTL_TEST_TARGET_${_test}" ${_target})
            add_custom_command(TARGET ${_target} POST_BUILD
                COMMAND "${CMAKE_COMMAND}" -E create_symlink "$<TARGET_FILE_NAME:${_target}>" "${_test}"
                WORKING_DIRECTORY "$<TARGET_FILE_DIR:${_target}>"
                VERBATIM)
            add_test(NAME ${_test} COMMAND "$<TARGET_FILE_DIR:${_target}>/${_test}")
            # Only a guard against a hang: the longest tests take minutes on a loaded machine.
            set_tests_properties(${_test} PROPERTIES
                ENVIRONMENT "${_env}"
                TIMEOUT 900)
        endforeach()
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
