# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Configures the project again as a packager would, with only the documented
# build dependencies: the benchmark off, and the benchmark left to AUTO with
# its X libraries hidden (CMAKE_DISABLE_FIND_PACKAGE_X11). Both must configure,
# say in one line what they left out, and offer the same targets: the three
# programs and every test of this build's suite, and no benchmark. The Debian
# build (debian/rules, benchmark off) builds and runs exactly those. Asking for
# the benchmark without its libraries must stop the configure.
#   cmake -DSOURCE_DIR=<source> -DWORK_DIR=<scratch> -DSUITE_DIR=<this build> -P check-bench-option.cmake

cmake_minimum_required(VERSION 3.21)
file(REMOVE_RECURSE "${WORK_DIR}")

# configure(<name> <OK|FAIL> <cmake arguments>...): sets <name>_out and,
# for a tree that configured, <name>_targets.
function(configure name expect)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/${name}
                          -G "Unix Makefiles" ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${name}_out "${out}" PARENT_SCOPE)
  if(expect STREQUAL "FAIL")
    if(rc EQUAL 0)
      message(FATAL_ERROR "configure ${name} (${ARGN}) succeeded; it should have stopped:\n${out}")
    endif()
    return()
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configure ${name} (${ARGN}) failed:\n${out}")
  endif()
  # (Semicolons would split the matches as a list.)
  string(REPLACE ";" "," plain "${out}")
  string(REGEX MATCHALL "-- Left out:[^\n]*" left "${plain}")
  list(LENGTH left n)
  if(NOT n EQUAL 1 OR NOT left MATCHES "alarm-bench and alarm-sim-flood")
    message(FATAL_ERROR "configure ${name}: expected one line saying what it left out, got ${n}:\n${out}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/${name} --target help
                  RESULT_VARIABLE rc OUTPUT_VARIABLE help ERROR_VARIABLE help)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "no target list for ${name}:\n${help}")
  endif()
  string(REGEX MATCHALL "\\.\\.\\. [^ \n]+" lines "${help}")
  set(targets "")
  foreach(line IN LISTS lines)
    string(SUBSTRING "${line}" 4 -1 target)
    list(APPEND targets "${target}")
  endforeach()
  list(SORT targets)
  set(${name}_targets "${targets}" PARENT_SCOPE)
endfunction()

configure(off OK -DALARM_BUILD_BENCH=OFF)
configure(no_x11 OK -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON)
configure(asked FAIL -DALARM_BUILD_BENCH=ON -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON)
if(NOT asked_out MATCHES "X11")
  message(FATAL_ERROR "asking for the benchmark without X11 stopped without naming it:\n${asked_out}")
endif()

if(NOT off_targets STREQUAL no_x11_targets)
  message(FATAL_ERROR "the two trees differ:\nbenchmark off: ${off_targets}\nno X11: ${no_x11_targets}")
endif()
foreach(program alarm-tester alarm-sim alarm-cli)
  if(NOT program IN_LIST off_targets)
    message(FATAL_ERROR "${program} is not built without the benchmark: ${off_targets}")
  endif()
endforeach()
foreach(bench alarm-bench alarm-sim-flood)
  if(bench IN_LIST off_targets)
    message(FATAL_ERROR "${bench} is built although it was left out")
  endif()
endforeach()

# The same tests as this build's suite, each of the Qt Test programs a target.
function(suite dir out)
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${dir} -N
                  RESULT_VARIABLE rc OUTPUT_VARIABLE listing ERROR_VARIABLE listing)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ctest -N in ${dir} failed:\n${listing}")
  endif()
  string(REGEX MATCHALL "Test +#[0-9]+: [^ \n]+" lines "${listing}")
  set(names "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "Test +#[0-9]+: " "" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  list(SORT names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()
suite(${SUITE_DIR} expected)
suite(${WORK_DIR}/off got)
if(NOT expected STREQUAL got)
  message(FATAL_ERROR "tests without the benchmark differ:\nthis build: ${expected}\nbenchmark off: ${got}")
endif()
list(LENGTH got n)
if(n EQUAL 0)
  message(FATAL_ERROR "no tests registered in ${WORK_DIR}/off")
endif()
foreach(name IN LISTS got)
  if(name MATCHES "^tst_" AND NOT name IN_LIST off_targets)
    message(FATAL_ERROR "test ${name} has no target without the benchmark")
  endif()
endforeach()
message(STATUS "benchmark off and without X11: the same ${n} tests and the three programs; asking for it without X11 stops")
