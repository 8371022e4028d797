# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# alarm_install_program(<target> SUMMARY <one line>)
#
# Installs a program into GNUInstallDirs' binary folder and, on Unix, its
# manual page <target>(1) into man1. The page is made at build time by
# help2man from the program's own --help and --version, so it lists the same
# options; packaging/man/<target>.h2m adds what --help does not say (exit
# status, files, examples, see also). A cross build cannot run the program,
# so it installs no page.
if(UNIX AND NOT CMAKE_CROSSCOMPILING)
  find_program(HELP2MAN help2man REQUIRED)
endif()

# Every manual page's footer carries one date, the release's: that of
# debian/changelog's latest entry (which a Debian build takes for
# SOURCE_DATE_EPOCH too), whenever and wherever the pages are made.
# ALARM_RELEASE_EPOCH is it in seconds, ALARM_MAN_DATE as help2man writes it
# ("December 2026").
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/debian/changelog)
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog alarm_trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- [^>]*>  " "" alarm_release_date "${alarm_trailer}")
execute_process(COMMAND date -u -d "${alarm_release_date}" +%s
                OUTPUT_VARIABLE ALARM_RELEASE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE alarm_date_status ERROR_QUIET)
if(NOT alarm_date_status EQUAL 0 OR NOT ALARM_RELEASE_EPOCH MATCHES "^[0-9]+$")
  message(FATAL_ERROR "cannot read the release date from debian/changelog: '${alarm_trailer}'")
endif()
set(alarm_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${ALARM_RELEASE_EPOCH})
string(TIMESTAMP ALARM_MAN_DATE "%B %Y" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${alarm_saved_epoch}")

# alarm_install_page(<page>): installs a manual page written by hand into
# man1, its footer's date made the release's.
function(alarm_install_page page)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
  file(READ ${page} text)
  string(REGEX REPLACE "(\n\\.TH [^ ]+ [0-9]+ )\"[^\"]*\"" "\\1\"${ALARM_MAN_DATE}\"" text "${text}")
  get_filename_component(name ${page} NAME)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(old "")
  if(EXISTS ${out})
    file(READ ${out} old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE ${out} "${text}")
  endif()
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

function(alarm_install_program target)
  cmake_parse_arguments(P "" "SUMMARY" "" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT UNIX OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(sections ${PROJECT_SOURCE_DIR}/packaging/man/${target}.h2m)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  add_custom_command(OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${ALARM_RELEASE_EPOCH}
              ${HELP2MAN} --no-info --section=1 --name=${P_SUMMARY}
              --include=${sections} --output=${page} $<TARGET_FILE:${target}>
      DEPENDS ${target} ${sections}
      COMMENT "Writing the manual page ${target}.1"
      VERBATIM)
  add_custom_target(${target}-manpage ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
