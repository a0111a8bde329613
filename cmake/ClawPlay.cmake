# Shared build settings and helpers of the ClawPlay tree.

# Warnings for our own targets; -Werror only where CI asks for it.
function(clawplay_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(CLAWPLAY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# mold links the suites in a fraction of the time of the default linker (scripts/install-deps installs it).
find_program(CLAWPLAY_MOLD ld.mold)
if(CLAWPLAY_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Debug information stays in a file beside each object instead of being copied into every program that links
# it: each suite links the whole product, and the copies made a build folder of ten gigabytes.
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  add_compile_options(-gsplit-dwarf)
endif()

# Precompiled headers: the Qt headers every source file parses are compiled once per library, and once for
# all the test suites (which reuse one precompiled header), instead of once per source file.
option(CLAWPLAY_PCH "Precompile the common Qt headers" ON)
set(CLAWPLAY_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)
function(clawplay_pch target header)
  if(CLAWPLAY_PCH)
    target_precompile_headers(${target} PRIVATE ${CLAWPLAY_PCH_DIR}/${header})
  endif()
endfunction()

# Leak checks of the test suites in sanitizer builds. The suppressions list only what Qt and the system
# libraries leave at exit on purpose (caches, process-wide state); the product's own leaks are fixed instead.
option(CLAWPLAY_LEAK_CHECKS "Check the test suites for leaks in sanitizer builds" OFF)
set(CLAWPLAY_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/lsan.supp)
if(CLAWPLAY_LEAK_CHECKS)
  set(CLAWPLAY_DETECT_LEAKS 1)
else()
  set(CLAWPLAY_DETECT_LEAKS 0)
endif()

# The suites' own compile flags, shared by the target that owns their precompiled header:
# - no optimisation: a suite runs once per test, and optimising the suites took more than half of the build
#   (the code under test keeps the build type's flags);
# - the source and build folders that Qt's test library defines per folder are left undefined (nothing uses
#   QFINDTESTDATA), so that one precompiled header serves every folder.
function(clawplay_test_flags target)
  if(CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo)$")
    target_compile_options(${target} PRIVATE -O0)
  endif()
  target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
endfunction()

# The suites that run longest start first, so that a run on few cores does not end waiting for one of them
# (CTest orders by cost, which it only learns from earlier runs of the same build folder).
set(CLAWPLAY_LONG_SUITES tst_survival_restart tst_chatsocket tst_services_http tst_room_game tst_media_liveplayer)

# clawplay_test(<name> SOURCES ... LIBS ... [LABELS unit|e2e] [TIMEOUT s])
# One QtTest executable per unit under test, run offscreen by CTest.
function(clawplay_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  # Without the end-to-end suites, their targets stay defined (their folders add to them) but are not built.
  set(skip OFF)
  if("e2e" IN_LIST T_LABELS AND NOT CLAWPLAY_BUILD_E2E)
    set(skip ON)
    add_executable(${name} EXCLUDE_FROM_ALL ${T_SOURCES})
  else()
    add_executable(${name} ${T_SOURCES})
  endif()
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  clawplay_warnings(${name})
  clawplay_test_flags(${name})
  if(CLAWPLAY_PCH)
    target_precompile_headers(${name} REUSE_FROM clawplay_test_pch)
    # A suite includes its own moc output, so the generated file of its target is empty: loading the
    # precompiled header into it cost more than all the rest of it.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(skip)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  if(name IN_LIST CLAWPLAY_LONG_SUITES)
    set_tests_properties(${name} PROPERTIES COST 1000)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --disable-dev-shm-usage;CLAWPLAY_SCREENSHOT_DIR=${PROJECT_BINARY_DIR}/screenshots;CLAWPLAY_TEST_HOME=${PROJECT_BINARY_DIR}/test-home/${name};ASAN_OPTIONS=detect_leaks=${CLAWPLAY_DETECT_LEAKS}:new_delete_type_mismatch=0;LSAN_OPTIONS=suppressions=${CLAWPLAY_LSAN_SUPPRESSIONS}:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
