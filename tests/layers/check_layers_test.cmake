# Runs cmake/check_layers.cmake, with the real rules of cmake/layers.cmake and a
# small list of uses between features, over a small tree that has one include
# of each kind, and checks that it names exactly the wrong ones and the wrong
# lines of the list, then passes once they are gone.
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

# The uses between features: chats -> media -> calls -> chats go round, a line
# without its reason and one that no include needs.
set(features "${WORK}/features.cmake")
file(WRITE "${features}" [=[
set(TALVIO_FEATURE_USES
  "chats -> media: a chat carries its media"
  "chats -> messages: a chat carries its last message"
  "media -> calls: a call's media"
  "calls -> chats: a call belongs to a chat"
  "chats -> people"
  "people -> media: a person's photo"
)
]=])

# Allowed.
source(core/utils/clock.h)
source(core/widgets/tl_button.h core/utils/clock.h)
source(core/router/app_router.h core/widgets/tl_button.h core/utils/clock.h)
source(shared/store/daos/chats_dao.h features/chats/domain/chat.h)
source(features/chats/domain/chat.h core/utils/clock.h)
source(features/messages/data/api/dto/media_response_dto.h)
source(features/chats/data/api/dto/chat_detail_dto.h features/messages/data/api/dto/media_response_dto.h)
source(features/chats/presentation/chat_screen.cpp features/chats/data/api/dto/chat_detail_dto.h
  core/router/app_router.h shared/store/daos/chats_dao.h features/media/domain/call_media.h)
source(features/media/domain/call_media.h features/calls/domain/call.h)
source(features/calls/domain/call.h)
source(app/shell/app_shell.h features/chats/domain/chat.h)
source(wiring/api.h)
source(wiring/api.cpp wiring/api.h features/chats/data/api/dto/chat_detail_dto.h)
source(bootstrap.cpp wiring/api.h talvio_app.h)
source(talvio_app.h)
source(features/calls/call_windows/domain/protocol.h features/chats/domain/chat.h features/calls/domain/call.h)

# Against the layers: each file names the rule it breaks.
set(wrong
  core/utils/base_to_kit.cpp
  core/db/base_to_shared.cpp
  l10n/base_to_feature.cpp
  core/theme/kit_to_router.cpp
  core/router/router_to_feature.cpp
  features/people/application/other_data.cpp
  shared/realtime/realtime_event.cpp
  app/shell/to_root.cpp
  features/chats/application/to_root.cpp
  features/calls/application/to_call_windows.cpp
  features/people/application/undeclared.cpp
  features/chats/presentation/to_app.cpp
  shared/store/to_app.cpp
  features/calls/call_windows/to_app.cpp)
source(core/utils/base_to_kit.cpp core/widgets/tl_button.h)
source(core/db/base_to_shared.cpp shared/store/daos/chats_dao.h)
source(l10n/base_to_feature.cpp features/chats/domain/chat.h)
source(core/theme/kit_to_router.cpp core/router/app_router.h)
source(core/router/router_to_feature.cpp features/chats/domain/chat.h)
source(features/people/application/other_data.cpp features/chats/data/api/dto/chat_detail_dto.h)
# A file of shared/ reaches data/ only through a listed pair.
source(shared/realtime/realtime_event.cpp features/chats/data/api/dto/chat_detail_dto.h)
source(app/shell/to_root.cpp talvio_app.h)
source(features/chats/application/to_root.cpp wiring/api.h)
source(features/calls/application/to_call_windows.cpp features/calls/call_windows/domain/protocol.h)
# A feature uses only the features it declares, and neither a feature nor shared/ includes app/.
source(features/people/application/undeclared.cpp features/chats/domain/chat.h)
source(features/chats/presentation/to_app.cpp app/shell/app_shell.h)
source(shared/store/to_app.cpp app/shell/app_shell.h)
source(features/calls/call_windows/to_app.cpp app/shell/app_shell.h)

execute_process(COMMAND "${CMAKE_COMMAND}" "-DSRC=${tree}" "-DSTAMP=${WORK}/stamp" "-DFEATURES=${features}" -P "${CHECK}"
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
             "which only the composition root includes"
             "which feature people does not declare it uses" "neither includes app/"
             "\"chats -> people\" is not \"user -> used: why\""
             "\"people -> media\" is declared, but no include of feature people needs feature media"
             "go round in a circle")
  string(FIND "${err}" "${rule}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not say \"${rule}\":\n${err}")
  endif()
endforeach()
if(EXISTS "${WORK}/stamp")
  message(FATAL_ERROR "the check marked a tree with wrong includes as checked")
endif()

string(REGEX MATCH "the uses ([a-z >-]+) go round" circle "${err}")
if(NOT CMAKE_MATCH_1 MATCHES "^(chats -> media -> calls -> chats|media -> calls -> chats -> media|calls -> chats -> media -> calls)$")
  message(FATAL_ERROR "the check named the circle \"${CMAKE_MATCH_1}\":\n${err}")
endif()

foreach(path IN LISTS wrong)
  file(REMOVE "${tree}/${path}")
endforeach()
# Two features that use each other are a circle too.
set(pair "${WORK}/pair")
file(REMOVE_RECURSE "${pair}")
file(MAKE_DIRECTORY "${pair}/features/chats/domain" "${pair}/features/media/domain")
file(WRITE "${pair}/features/chats/domain/chat.h" "#include \"features/media/domain/photo.h\"\n")
file(WRITE "${pair}/features/media/domain/photo.h" "#include \"features/chats/domain/chat.h\"\n")
file(WRITE "${features}" [=[
set(TALVIO_FEATURE_USES
  "chats -> media: a chat has a photo"
  "media -> chats: a photo is sent to a chat"
)
]=])
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSRC=${pair}" "-DSTAMP=${WORK}/stamp" "-DFEATURES=${features}" -P "${CHECK}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "the uses (chats -> media -> chats|media -> chats -> media) go round in a circle")
  message(FATAL_ERROR "the check passed two features that use each other:\n${out}${err}")
endif()

# Without the wrong includes and uses, and with the circle broken (the media
# no longer use the calls), the tree passes.
source(features/media/domain/call_media.h)
file(WRITE "${features}" [=[
set(TALVIO_FEATURE_USES
  "chats -> media: a chat carries its media"
  "chats -> messages: a chat carries its last message"
  "calls -> chats: a call belongs to a chat"
)
]=])
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSRC=${tree}" "-DSTAMP=${WORK}/stamp" "-DFEATURES=${features}" -P "${CHECK}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/stamp")
  message(FATAL_ERROR "the check refused a tree without wrong includes:\n${out}${err}")
endif()
