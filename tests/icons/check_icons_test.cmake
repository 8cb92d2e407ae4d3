# Runs cmake/check_icons.cmake over a small tree with good names, a name the
# set lacks, a bare name on an icon line and a name that is not a literal, and
# checks that it names exactly the wrong ones, then passes once they are gone.
#   cmake -DCHECK=cmake/check_icons.cmake -DICONS=<icon set> -DWORK=<scratch folder> -P check_icons_test.cmake
cmake_minimum_required(VERSION 3.25)

set(tree "${WORK}/src")
file(REMOVE_RECURSE "${WORK}")

file(WRITE "${tree}/good.cpp" [=[
button->setIcon(tlIcon("arrow-left"));
params.icon = open ? tlIcon("bell") : tlIcon("bell-off");
// An icon named in a comment ("panel-right") is no icon of the code.
setKey(QStringLiteral("chat.header.info"));  // keys have dots: not icon names
const QString mode = QStringLiteral("sending");  // no icon on this line
]=])
file(WRITE "${tree}/missing.cpp" [=[
info->setIcon(twoPane ? tlIcon("panel-right") : tlIcon("info-circle"));
]=])
file(WRITE "${tree}/bare.cpp" [=[
params.icon = u"bell-off"_s;
]=])
file(WRITE "${tree}/computed.cpp" [=[
button->setIcon(tlIcon(name));
]=])
set(wrong bare.cpp computed.cpp missing.cpp)

execute_process(COMMAND "${CMAKE_COMMAND}" "-DSRC=${tree}" "-DICONS=${ICONS}" "-DSTAMP=${WORK}/stamp" -P "${CHECK}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with wrong icon names:\n${out}${err}")
endif()
string(REGEX MATCHALL "src/[^:\n]+:" named "${err}")
list(TRANSFORM named REPLACE "^src/(.*):$" "\\1")
list(REMOVE_DUPLICATES named)
list(SORT named)
if(NOT named STREQUAL wrong)
  message(FATAL_ERROR "the check named\n  ${named}\ninstead of\n  ${wrong}\n${err}")
endif()
foreach(said [=[tlIcon("panel-right") is not an icon]=] [=[write tlIcon("bell-off")]=] "must name its icon with a string literal")
  string(FIND "${err}" "${said}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not say \"${said}\":\n${err}")
  endif()
endforeach()
string(FIND "${err}" "info-circle" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the check refused an icon of the set:\n${err}")
endif()

foreach(path IN LISTS wrong)
  file(REMOVE "${tree}/${path}")
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSRC=${tree}" "-DICONS=${ICONS}" "-DSTAMP=${WORK}/stamp" -P "${CHECK}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/stamp")
  message(FATAL_ERROR "the check refused a tree of good icon names:\n${out}${err}")
endif()
