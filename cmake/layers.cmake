# The layers of src/ and what each may include (CONTRIBUTING.md, "Layers").
# src/CMakeLists.txt builds one library per layer from these rules, and
# cmake/check_layers.cmake checks every include against them at each build.
# A file's path alone gives its layer:
#
#   base    core/ (but the kit and the router) and l10n/
#   kit     core/theme, core/widgets                  may include base
#   router  core/router                               may include base and kit
#   app     everything else: features/, shared/       may include all of the above
#           (what the features share: the store and its DAOs, the realtime
#           events, the local cache, the texts of message contents), app/ and
#           the composition root (src/*.cpp and src/wiring/)
#   call_windows  features/calls/call_windows/        may include everything; a
#           library of its own above the app, which the program does not load
#
# Inside the app, a feature's data/ belongs to that feature: another feature,
# shared/ and app/ reach it only through the pairs listed in
# TALVIO_DATA_REACHES. Only the composition root includes the composition root.
# Which feature may use which other is in cmake/features.cmake.

# Includes of another feature's data/ that stay, as "includer -> included".
# Each group's reason is in CONTRIBUTING.md ("Layers"); add a pair only with one.
set(TALVIO_DATA_REACHES
  # Wire types nest as the backend nests them: a chat carries its last message,
  # its reactions and media (the embedded media item is the wire form of a
  # message's attachment, kept with the messages' wire types).
  "features/chats/data/api/dto/chat_detail_dto.h -> features/messages/data/api/dto/media_response_dto.h"
  "features/chats/data/api/dto/chat_detail_dto.h -> features/messages/data/api/dto/reaction_list_dto.h"
  "features/chats/data/api/dto/chat_list_dto.h -> features/messages/data/api/dto/message_wire_enums.h"
  "features/chats/data/api/api_chat_repository.cpp -> features/messages/data/api/dto/message_request_dtos.h"
  "features/chats/data/chat_mappers.cpp -> features/messages/data/message_mappers.h"
  # The list names a call log a system line; the realtime record says which call.
  "features/chats/data/api/api_chat_repository.cpp -> features/messages/data/message_mappers.h"
  "features/blocking/data/api_block_repository.cpp -> features/people/data/people_mapping.h"
  "features/notifications/data/polling_push_transport.cpp -> features/messages/data/message_mappers.h"
  # A group is a chat on the wire: the group API answers chat details, and the
  # group repository keeps the chat repository's copy of the chat in step.
  "features/groups/data/api_group_repository.h -> features/chats/data/api/dto/chat_detail_dto.h"
  "features/groups/data/api_group_repository.cpp -> features/chats/data/api/api_chat_repository.h"
  "features/groups/data/api_group_repository.cpp -> features/chats/data/api/dto/chat_request_dtos.h"
  "features/groups/data/api_group_repository.cpp -> features/chats/data/chat_mappers.h"
  "features/groups/data/group_member_mapping.h -> features/chats/data/api/dto/chat_detail_dto.h"
  "features/groups/data/group_member_mapping.cpp -> features/chats/data/chat_mappers.h"
  # An upload names the kind of the media item it makes, which messages embed.
  "features/media/data/api/dto/media_upload_dtos.h -> features/messages/data/api/dto/media_response_dto.h"
  # The media feature's uploader implements the outbox's attachment uploader.
  "features/media/data/outbox_attachment_uploader.h -> features/messages/data/attachment_uploader.h"
  # It asks the outbox, the one writer of queued messages, for the writes its
  # steps need (an album item kept, a cancelled upload removed).
  "features/media/data/outbox_attachment_uploader.cpp -> features/messages/data/outbox.h"
  # The realtime event catalogue carries the wire types of the events.
  "shared/realtime/realtime_event.h -> features/calls/data/api/dto/call_dto.h"
  "shared/realtime/realtime_event.h -> features/chats/data/api/dto/chat_detail_dto.h"
  "shared/realtime/realtime_event.h -> features/messages/data/api/dto/message_response_dto.h"
)

# The layer of a file, given by its path under src/: base, kit, router, app or
# call_windows.
function(talvio_layer_of path out)
  set(layer app)
  if(path MATCHES "^features/calls/call_windows/")
    set(layer call_windows)
  elseif(path MATCHES "^core/(theme|widgets)/")
    set(layer kit)
  elseif(path MATCHES "^core/router/")
    set(layer router)
  elseif(path MATCHES "^(core|l10n)/")
    set(layer base)
  endif()
  set(${out} ${layer} PARENT_SCOPE)
endfunction()
