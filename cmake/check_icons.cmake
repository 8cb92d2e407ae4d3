# Checks the icon names of src/ against the bundled icon set; run by the build
# before anything of src/ compiles (cmake -DSRC=... -DICONS=... -DSTAMP=... -P).
# - Every tlIcon("name") must name a file name.svg of the set.
# - tlIcon takes a literal: the name is what the check reads.
# - A line that speaks of an icon and holds a bare name-like string
#   ("arrow-left", u"bell"_s) names an icon past the check: write tlIcon("...").
# Names each wrong line's file and name and fails; touches STAMP when all is well.
cmake_minimum_required(VERSION 3.25)

if(NOT IS_DIRECTORY "${ICONS}")
  message(FATAL_ERROR "The icon set is missing (${ICONS}); run scripts/install-deps.")
endif()

file(GLOB_RECURSE _files RELATIVE "${SRC}" "${SRC}/*.cpp" "${SRC}/*.h")
# The set's own drawing code, where tlIcon is declared.
list(REMOVE_ITEM _files core/theme/talvio_icons.h core/theme/talvio_icons.cpp)
set(_wrong "")
set(_name "[a-z0-9]+(-[a-z0-9]+)*")
foreach(_file IN LISTS _files)
  file(STRINGS "${SRC}/${_file}" _lines REGEX "[Ii]con")
  foreach(_line IN LISTS _lines)
    # Comments may quote names freely.
    string(REGEX REPLACE "//.*$" "" _code "${_line}")
    if(NOT _code MATCHES "[Ii]con")
      continue()
    endif()
    string(REGEX MATCHALL "tlIcon\\([^)]*\\)" _calls "${_code}")
    foreach(_call IN LISTS _calls)
      if(_call MATCHES "^tlIcon\\(\"([^\"]*)\"\\)$")
        set(_icon "${CMAKE_MATCH_1}")
        if(NOT _icon MATCHES "^${_name}$" OR NOT EXISTS "${ICONS}/${_icon}.svg")
          string(APPEND _wrong "src/${_file}: tlIcon(\"${_icon}\") is not an icon of the bundled set.\n")
        endif()
      else()
        string(APPEND _wrong "src/${_file}: ${_call} must name its icon with a string literal.\n")
      endif()
    endforeach()
    string(REGEX REPLACE "tlIcon\\([^)]*\\)" "" _rest "${_code}")
    string(REGEX MATCHALL "\"${_name}\"" _bare "${_rest}")
    foreach(_literal IN LISTS _bare)
      string(APPEND _wrong "src/${_file}: names the icon ${_literal} without tlIcon(): write tlIcon(${_literal}).\n")
    endforeach()
  endforeach()
endforeach()

if(_wrong)
  message(NOTICE "${_wrong}")
  message(FATAL_ERROR "The icon names above do not resolve in the bundled set, or escape the check.")
endif()
file(TOUCH "${STAMP}")
