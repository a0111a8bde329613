# Shared build settings and helpers of the ClawPlay tree.

# Warnings for our own targets; -Werror only where CI asks for it.
function(clawplay_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  if(CLAWPLAY_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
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

# clawplay_test(<name> SOURCES ... LIBS ... [LABELS unit|e2e] [TIMEOUT s])
# One QtTest executable per unit under test, run offscreen by CTest.
function(clawplay_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  clawplay_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES
    LABELS "${T_LABELS}"
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --disable-dev-shm-usage;CLAWPLAY_SCREENSHOT_DIR=${PROJECT_BINARY_DIR}/screenshots;CLAWPLAY_TEST_HOME=${PROJECT_BINARY_DIR}/test-home/${name};ASAN_OPTIONS=detect_leaks=${CLAWPLAY_DETECT_LEAKS}:new_delete_type_mismatch=0;LSAN_OPTIONS=suppressions=${CLAWPLAY_LSAN_SUPPRESSIONS}:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()
