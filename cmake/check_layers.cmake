# Checks every include of src/ against the layers of cmake/layers.cmake and the
# uses between features of cmake/features.cmake; run by the build before
# anything of src/ compiles (cmake -DSRC=... -DSTAMP=... [-DFEATURES=...] -P).
# Names each include that goes the wrong way, with the rule, and fails; touches
# STAMP when all is well. FEATURES names another list of uses (the check's test).
cmake_minimum_required(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/layers.cmake")
if(NOT FEATURES)
  set(FEATURES "${CMAKE_CURRENT_LIST_DIR}/features.cmake")
endif()
include("${FEATURES}")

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
# The declared uses between features, as _uses_<user>_<used>, and the features
# that use any.
set(_users "")
foreach(_line IN LISTS TALVIO_FEATURE_USES)
  if(NOT _line MATCHES "^([a-z0-9_]+) -> ([a-z0-9_]+): .")
    string(APPEND _wrong "cmake/features.cmake: \"${_line}\" is not \"user -> used: why\": "
                         "each use of a feature says why.\n")
    continue()
  endif()
  set("_uses_${CMAKE_MATCH_1}_${CMAKE_MATCH_2}" TRUE)
  list(APPEND _users "${CMAKE_MATCH_1}")
  list(APPEND "_used_by_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
endforeach()
list(REMOVE_DUPLICATES _users)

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
    # The other feature this include uses, if any.
    set(_used "")
    if(_feature AND _include MATCHES "^features/([^/]+)/" AND NOT CMAKE_MATCH_1 STREQUAL _feature)
      set(_used "${CMAKE_MATCH_1}")
      set("_needed_${_feature}_${_used}" TRUE)
    endif()
    if(${_rank_${_target}} GREATER ${_rank_${_layer}})
      string(APPEND _wrong "src/${_file}: includes \"${_include}\", which is ${_target} code: "
                           "${_layer} code may include only ${_may_${_layer}}.\n")
    elseif(NOT _root AND (_include MATCHES "^wiring/" OR NOT _include MATCHES "/"))
      string(APPEND _wrong "src/${_file}: includes \"${_include}\" of the composition root "
                           "(src/*.cpp, src/wiring/), which only the composition root includes.\n")
    elseif(NOT _root AND _include MATCHES "^features/([^/]+)/data/" AND NOT CMAKE_MATCH_1 STREQUAL _feature
           AND NOT DEFINED "_reach_${_file}_${_include}")
      string(APPEND _wrong "src/${_file}: includes \"${_include}\" of the data/ of feature ${CMAKE_MATCH_1}: "
                           "reach that feature through its domain/ or application/ (or list the pair in "
                           "TALVIO_DATA_REACHES of cmake/layers.cmake, with its reason in CONTRIBUTING.md).\n")
    elseif((_feature OR _file MATCHES "^shared/") AND _include MATCHES "^app/")
      string(APPEND _wrong "src/${_file}: includes \"${_include}\" of app/, which sits above the features and "
                           "shared/: neither includes app/ (the composition root or app/ hands them what they need).\n")
    elseif(_used AND NOT DEFINED "_uses_${_feature}_${_used}")
        string(APPEND _wrong "src/${_file}: includes \"${_include}\" of feature ${_used}, which feature ${_feature} "
                             "does not declare it uses: a feature uses only the features it declares (add "
                             "\"${_feature} -> ${_used}: why\" to TALVIO_FEATURE_USES of cmake/features.cmake, "
                             "if it goes no way round).\n")
    endif()
  endforeach()
endforeach()

# A declared use that no include needs.
foreach(_user IN LISTS _users)
  foreach(_used IN LISTS "_used_by_${_user}")
    if(NOT DEFINED "_needed_${_user}_${_used}")
      string(APPEND _wrong "cmake/features.cmake: \"${_user} -> ${_used}\" is declared, but no include of "
                           "feature ${_user} needs feature ${_used}: a declared use is a use (remove the line).\n")
    endif()
  endforeach()
endforeach()

# Uses that go round in a circle, two features that use each other among them.
# Features that use nothing left come off one by one; what stays leads into a
# circle, which is walked to name it.
set(_left "${_users}")
while(TRUE)
  set(_kept "")
  foreach(_user IN LISTS _left)
    foreach(_used IN LISTS "_used_by_${_user}")
      if("${_used}" IN_LIST _left)
        list(APPEND _kept "${_user}")
        break()
      endif()
    endforeach()
  endforeach()
  if("${_kept}" STREQUAL "${_left}")
    break()
  endif()
  set(_left "${_kept}")
endwhile()
if(_left)
  list(GET _left 0 _at)
  set(_path "")
  while(NOT "${_at}" IN_LIST _path)
    list(APPEND _path "${_at}")
    foreach(_used IN LISTS "_used_by_${_at}")
      if("${_used}" IN_LIST _left)
        set(_at "${_used}")
        break()
      endif()
    endforeach()
  endwhile()
  list(FIND _path "${_at}" _start)
  list(SUBLIST _path ${_start} -1 _circle)
  list(APPEND _circle "${_at}")
  list(JOIN _circle " -> " _circle)
  string(APPEND _wrong "cmake/features.cmake: the uses ${_circle} go round in a circle: features use one "
                       "another one way only (break the circle, see CONTRIBUTING.md, \"Layers\").\n")
endif()

if(_wrong)
  message(NOTICE "${_wrong}")
  message(FATAL_ERROR "The includes above go against the layers or the uses of features: see CONTRIBUTING.md, \"Layers\".")
endif()
file(TOUCH "${STAMP}")
