# Runs cmake/check_layers.cmake, with the real rules of cmake/layers.cmake, over
# a small tree that has one include of each kind, and checks that it names
# exactly the wrong ones, then passes once they are gone.
#   cmake -DCHECK=cmake/check_layers.cmake -DWORK=<scratch folder> -P check_layers_test.cmake
cmake_minimum_required(VERSION 3.25)

set(tree "${WORK}/src")
file(REMOVE_RECURSE "${WORK}")

# A source file that includes each further argument.
function(source path)
  set(text "#pragma once\n")
  foreach(include IN LISTS ARGN)
    string(APPEND text "#include \"${include}\"\n")
  endforeach()
  # Not every include is an include of the tree: system headers are no layer's.
  string(APPEND text "#include <QString>\n#include \"moc_generated.cpp\"\n")
  file(WRITE "${tree}/${path}" "${text}")
endfunction()

# Allowed.
source(core/utils/clock.h)
source(core/widgets/tl_button.h core/utils/clock.h)
source(core/router/app_router.h core/widgets/tl_button.h core/utils/clock.h)
source(core/db/daos/chats_dao.h features/chats/domain/chat.h)
source(features/chats/domain/chat.h core/utils/clock.h)
source(features/media/data/api/dto/media_response_dto.h)
source(features/chats/data/api/dto/chat_detail_dto.h features/media/data/api/dto/media_response_dto.h)
source(features/chats/presentation/chat_screen.cpp features/chats/data/api/dto/chat_detail_dto.h
  core/router/app_router.h core/db/daos/chats_dao.h app/shell/app_shell.h)
source(app/shell/app_shell.h features/chats/domain/chat.h)
source(wiring/api.h)
source(wiring/api.cpp wiring/api.h features/chats/data/api/dto/chat_detail_dto.h)
source(bootstrap.cpp wiring/api.h talvio_app.h)
source(talvio_app.h)
source(features/calls/call_windows/domain/protocol.h features/chats/domain/chat.h app/shell/app_shell.h)

# Against the layers: each file names the rule it breaks.
set(wrong
  core/utils/base_to_kit.cpp
  core/db/base_to_app_side.cpp
  l10n/base_to_feature.cpp
  core/theme/kit_to_router.cpp
  core/router/router_to_feature.cpp
  features/people/application/other_data.cpp
  core/network/realtime/realtime_event.cpp
  app/shell/to_root.cpp
  features/chats/application/to_root.cpp
  features/calls/application/to_call_windows.cpp)
source(core/utils/base_to_kit.cpp core/widgets/tl_button.h)
source(core/db/base_to_app_side.cpp core/db/daos/chats_dao.h)
source(l10n/base_to_feature.cpp features/chats/domain/chat.h)
source(core/theme/kit_to_router.cpp core/router/app_router.h)
source(core/router/router_to_feature.cpp features/chats/domain/chat.h)
source(features/people/application/other_data.cpp features/chats/data/api/dto/chat_detail_dto.h)
# An app-side file of core may reach data/ only through a listed pair.
source(core/network/realtime/realtime_event.cpp features/chats/data/api/dto/chat_detail_dto.h)
source(app/shell/to_root.cpp talvio_app.h)
source(features/chats/application/to_root.cpp wiring/api.h)
source(features/calls/application/to_call_windows.cpp features/calls/call_windows/domain/protocol.h)

execute_process(COMMAND "${CMAKE_COMMAND}" "-DSRC=${tree}" "-DSTAMP=${WORK}/stamp" -P "${CHECK}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with wrong includes:\n${out}${err}")
endif()
string(REGEX MATCHALL "src/[^:\n]+:" named "${err}")
list(TRANSFORM named REPLACE "^src/(.*):$" "\\1")
list(SORT named)
list(SORT wrong)
if(NOT named STREQUAL wrong)
  message(FATAL_ERROR "the check named\n  ${named}\ninstead of\n  ${wrong}\n${err}")
endif()
foreach(rule "base code may include only base" "kit code may include only base and the kit"
             "router code may include only base, the kit and the router" "of the data/ of feature chats"
             "app code may include only base, the kit, the router and the app"
             "TALVIO_APP_SIDE" "which only the composition root includes")
  string(FIND "${err}" "${rule}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not say \"${rule}\":\n${err}")
  endif()
endforeach()
if(EXISTS "${WORK}/stamp")
  message(FATAL_ERROR "the check marked a tree with wrong includes as checked")
endif()

foreach(path IN LISTS wrong)
  file(REMOVE "${tree}/${path}")
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSRC=${tree}" "-DSTAMP=${WORK}/stamp" -P "${CHECK}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/stamp")
  message(FATAL_ERROR "the check refused a tree without wrong includes:\n${out}${err}")
endif()
