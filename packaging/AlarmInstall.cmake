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

function(alarm_install_program target)
  cmake_parse_arguments(P "" "SUMMARY" "" ${ARGN})
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT UNIX OR CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(sections ${PROJECT_SOURCE_DIR}/packaging/man/${target}.h2m)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  add_custom_command(OUTPUT ${page}
      COMMAND ${HELP2MAN} --no-info --section=1 --name=${P_SUMMARY}
              --include=${sections} --output=${page} $<TARGET_FILE:${target}>
      DEPENDS ${target} ${sections}
      COMMENT "Writing the manual page ${target}.1"
      VERBATIM)
  add_custom_target(${target}-manpage ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
