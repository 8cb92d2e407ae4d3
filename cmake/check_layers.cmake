# Checks every include of src/ against the layers of cmake/layers.cmake; run by
# the build before anything of src/ compiles (cmake -DSRC=... -DSTAMP=... -P).
# Names each include that goes the wrong way, with the rule, and fails; touches
# STAMP when all is well.
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/layers.cmake")

set(_rank_base 0)
set(_rank_kit 1)
set(_rank_router 2)
set(_rank_app 3)
set(_rank_call_windows 4)
set(_may_base "base (core/, l10n/)")
set(_may_kit "base and the kit (core/theme, core/widgets)")
set(_may_router "base, the kit and the router (core/router)")
set(_may_app "base, the kit, the router and the app: the call windows (features/calls/call_windows/) \
build as a library above the app, which the program does not load")

file(GLOB_RECURSE _files RELATIVE "${SRC}" "${SRC}/*.cpp" "${SRC}/*.h")
foreach(_file IN LISTS _files)
  talvio_layer_of("${_file}" _layer)
  set("_layer_${_file}" ${_layer})
endforeach()
foreach(_pair IN LISTS TALVIO_DATA_REACHES)
  string(REPLACE " -> " ";" _ends "${_pair}")
  list(GET _ends 0 _from)
  list(GET _ends 1 _to)
  set("_reach_${_from}_${_to}" TRUE)
endforeach()

set(_wrong "")
foreach(_file IN LISTS _files)
  set(_layer "${_layer_${_file}}")
  set(_feature "")
  if(_file MATCHES "^features/([^/]+)/")
    set(_feature "${CMAKE_MATCH_1}")
  endif()
  set(_root FALSE)
  if(_file MATCHES "^wiring/" OR NOT _file MATCHES "/")
    set(_root TRUE)
  endif()

  file(STRINGS "${SRC}/${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(_line IN LISTS _lines)
    if(NOT _line MATCHES "\"([^\"]+)\"")
      continue()
    endif()
    set(_include "${CMAKE_MATCH_1}")
    # Generated files and system headers are no layer's.
    if(NOT DEFINED "_layer_${_include}")
      continue()
    endif()
    set(_target "${_layer_${_include}}")
    if(${_rank_${_target}} GREATER ${_rank_${_layer}})
      set(_what "${_target} code")
      if(_include MATCHES "^(core|l10n)/")
        set(_what "${_target} code (TALVIO_APP_SIDE of cmake/layers.cmake)")
      endif()
      string(APPEND _wrong "src/${_file}: includes \"${_include}\", which is ${_what}: "
                           "${_layer} code may include only ${_may_${_layer}}.\n")
    elseif(NOT _root AND (_include MATCHES "^wiring/" OR NOT _include MATCHES "/"))
      string(APPEND _wrong "src/${_file}: includes \"${_include}\" of the composition root "
                           "(src/*.cpp, src/wiring/), which only the composition root includes.\n")
    elseif(NOT _root AND _include MATCHES "^features/([^/]+)/data/" AND NOT CMAKE_MATCH_1 STREQUAL _feature
           AND NOT DEFINED "_reach_${_file}_${_include}")
      string(APPEND _wrong "src/${_file}: includes \"${_include}\" of the data/ of feature ${CMAKE_MATCH_1}: "
                           "reach that feature through its domain/ or application/ (or list the pair in "
                           "TALVIO_DATA_REACHES of cmake/layers.cmake, with its reason in CONTRIBUTING.md).\n")
    endif()
  endforeach()
endforeach()

if(_wrong)
  message(NOTICE "${_wrong}")
  message(FATAL_ERROR "The includes above go against the layers: see CONTRIBUTING.md, \"Layers\".")
endif()
file(TOUCH "${STAMP}")
