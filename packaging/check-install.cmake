# SPDX-FileCopyrightText: 2026 the alarm-tester authors
#
# SPDX-License-Identifier: MIT

# Installs the build into a scratch prefix and checks what a desktop and a
# distribution need: every installed program has its manual page and no
# RPATH; the desktop entry has its keys, and its Exec and Icon name installed
# files; the hicolor icons are the size their folder says; each metainfo file
# provides installed programs. desktop-file-validate and appstreamcli check
# the entry and the metainfo where they are installed.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<scratch> -DBINDIR=bin -DDATADIR=share
#         -DMANDIR=share/man -DICON_SIZES=<sizes> -DMETAINFO=<files>
#         [-DDESKTOP_FILE_VALIDATE=<path>] [-DAPPSTREAMCLI=<path>] -P check-install.cmake
cmake_minimum_required(VERSION 3.21)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

function(validate tool)
  if(NOT tool)
    # CI installs the validators (scripts/test.sh): there a missing one fails
    # rather than leaving its check out.
    if("$ENV{CI}" STREQUAL "true")
      message(FATAL_ERROR "CI=true, and a validator is not installed (${tool}): "
                          "bash scripts/install-deps.sh test")
    endif()
    return()
  endif()
  execute_process(COMMAND ${tool} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${tool} ${ARGN}:\n${out}")
  endif()
endfunction()

# Programs: a manual page each, and no run-time search path.
file(GLOB programs RELATIVE ${PREFIX}/${BINDIR} ${PREFIX}/${BINDIR}/*)
if(NOT programs)
  message(FATAL_ERROR "no program in ${PREFIX}/${BINDIR}")
endif()
foreach(program IN LISTS programs)
  set(page ${PREFIX}/${MANDIR}/man1/${program}.1)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "${program} has no manual page ${page}")
  endif()
  file(STRINGS ${page} title REGEX "^\\.TH ")
  string(TOUPPER "${program}" upper)
  if(NOT title MATCHES "^\\.TH \"?${upper}\"? \"?1\"?")
    message(FATAL_ERROR "${page}: no .TH line for ${program}(1): ${title}")
  endif()
  # SEE ALSO names every other installed program.
  file(READ ${page} text)
  string(REGEX MATCH "\n\\.SH \"?SEE ALSO\"?\n[^\n]*(\n[^.][^\n]*|\n\\.BR [^\n]*)*" see_also "${text}")
  foreach(other IN LISTS programs)
    string(REPLACE "-" "\\\\?-" other_re "${other}")
    if(NOT other STREQUAL program AND NOT see_also MATCHES "${other_re} \\(1\\)")
      message(FATAL_ERROR "${page}: SEE ALSO does not name ${other}(1):\n${see_also}")
    endif()
  endforeach()
  file(READ_ELF ${PREFIX}/${BINDIR}/${program} RPATH rpath RUNPATH runpath)
  if(rpath OR runpath)
    message(FATAL_ERROR "${program} is installed with RPATH '${rpath}' RUNPATH '${runpath}'")
  endif()
endforeach()

# The desktop entry.
set(desktop ${PREFIX}/${DATADIR}/applications/alarm-tester.desktop)
if(NOT EXISTS ${desktop})
  message(FATAL_ERROR "no desktop entry at ${desktop}")
endif()
file(STRINGS ${desktop} lines ENCODING UTF-8)
foreach(key Type Name Name[zh_CN] GenericName Comment Comment[zh_CN] Keywords Exec Icon
            Terminal Categories)
  set(${key} "")
  foreach(line IN LISTS lines)
    string(FIND "${line}" "${key}=" at)
    if(at EQUAL 0)
      string(LENGTH "${key}=" skip)
      string(SUBSTRING "${line}" ${skip} -1 ${key})
    endif()
  endforeach()
  if("${${key}}" STREQUAL "")
    message(FATAL_ERROR "desktop entry has no ${key}=")
  endif()
endforeach()
if(NOT Type STREQUAL "Application" OR NOT Terminal STREQUAL "false")
  message(FATAL_ERROR "desktop entry: Type=${Type} Terminal=${Terminal}")
endif()
# The untranslated name is what every locale without its own shows.
if(Name MATCHES "[^ -~]")
  message(FATAL_ERROR "desktop entry: Name=${Name} is not plain ASCII")
endif()
if(NOT Exec IN_LIST programs)
  message(FATAL_ERROR "Exec=${Exec} is not installed in ${BINDIR}/")
endif()
validate("${DESKTOP_FILE_VALIDATE}" ${desktop})

foreach(size IN LISTS ICON_SIZES)
  set(png ${PREFIX}/${DATADIR}/icons/hicolor/${size}x${size}/apps/${Icon}.png)
  if(NOT EXISTS ${png})
    message(FATAL_ERROR "Icon=${Icon} has no ${size}x${size} picture")
  endif()
  # PNG: 8-byte signature, IHDR length and type, then width and height.
  file(READ ${png} head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 signature)
  string(SUBSTRING "${head}" 32 8 width)
  string(SUBSTRING "${head}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT width EQUAL size OR NOT height EQUAL size)
    message(FATAL_ERROR "${png}: ${width}x${height}, not ${size}x${size}")
  endif()
endforeach()

# The metainfo: each file provides programs that are installed, and every
# program is provided by one.
set(provided "")
foreach(file IN LISTS METAINFO)
  set(path ${PREFIX}/${DATADIR}/metainfo/${file})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "no metainfo at ${path}")
  endif()
  file(STRINGS ${path} binaries REGEX "<binary>")
  foreach(line IN LISTS binaries)
    string(REGEX REPLACE ".*<binary>(.*)</binary>.*" "\\1" binary "${line}")
    if(NOT binary IN_LIST programs)
      message(FATAL_ERROR "${file} provides ${binary}, which is not installed")
    endif()
    list(APPEND provided ${binary})
  endforeach()
  validate("${APPSTREAMCLI}" validate --no-net ${path})
endforeach()
foreach(program IN LISTS programs)
  if(NOT program IN_LIST provided)
    message(FATAL_ERROR "no metainfo provides ${program}")
  endif()
endforeach()
message(STATUS "install tree in ${PREFIX} is complete")
