# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# AddressSanitizer and UndefinedBehaviorSanitizer for every target of the
# project (our libraries, programs, tools and tests; Qt stays as installed).
# scripts/sanitize.sh loads this file right after the top-level project()
# through
#   -DCMAKE_PROJECT_alarm-tester_INCLUDE=<checkout>/scripts/sanitizers/sanitize.cmake
# so the project's own CMakeLists need no sanitizer switches of their own and
# every target added after it, sim/ and bench/ included, is instrumented.
if(MSVC)
  message(FATAL_ERROR "sanitize.cmake: GCC or Clang only")
endif()
set(ALARM_SANITIZE_FLAGS
    -fsanitize=address,undefined
    -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
add_compile_options(${ALARM_SANITIZE_FLAGS})
add_link_options(${ALARM_SANITIZE_FLAGS})
message(STATUS "Sanitizers on every target: ${ALARM_SANITIZE_FLAGS}")
