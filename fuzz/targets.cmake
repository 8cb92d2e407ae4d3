# The fuzz targets, shared by the two builds that make them:
# - the normal build (fuzz/plain_targets.cmake): each target as a plain program
#   linked against the app, run once over its seeds as a test, so that CI
#   notices a target that no longer builds;
# - scripts/fuzz (fuzz/CMakeLists.txt): libFuzzer under ASan and UBSan, compiling
#   TALVIO_FUZZ_APP_SOURCES with the same sanitizers.
# Each target: <name>_SOURCE (under fuzz/) and <name>_CORPUS (seed folder under fuzz/).
set(TALVIO_FUZZ_TARGETS frame_parser_fuzz event_catalogue_fuzz rest_page_fuzz record_mapper_fuzz mp4_header_fuzz)

set(frame_parser_fuzz_SOURCE realtime/frame_parser_fuzz.cpp)
set(frame_parser_fuzz_CORPUS realtime/corpus/frames)
set(event_catalogue_fuzz_SOURCE realtime/event_catalogue_fuzz.cpp)
set(event_catalogue_fuzz_CORPUS realtime/corpus/events)
set(rest_page_fuzz_SOURCE rest/rest_page_fuzz.cpp)
set(rest_page_fuzz_CORPUS rest/corpus/pages)
set(record_mapper_fuzz_SOURCE rest/record_mapper_fuzz.cpp)
set(record_mapper_fuzz_CORPUS rest/corpus/records)
set(mp4_header_fuzz_SOURCE media/mp4_header_fuzz.cpp)
set(mp4_header_fuzz_CORPUS media/corpus/mp4)

# What the targets use of src/ (paths under src/). The normal build checks that
# each exists.
set(TALVIO_FUZZ_APP_SOURCES
  core/diagnostics/developer_log.cpp
  core/domain/call_media.cpp
  core/domain/group_role.cpp
  core/domain/message_text.cpp
  core/network/answer_body.cpp
  core/network/loose_json.cpp
  core/network/realtime/engine_packet.cpp
  core/network/realtime/json_text.cpp
  core/network/realtime/realtime_log.cpp
  core/network/realtime/socket_packet.cpp
  core/utils/json/iso_time.cpp
  core/utils/json/json_errors.cpp
  core/utils/json/json_value.cpp
  core/utils/json/json_writer.cpp
  core/utils/json/lenient_json.cpp
  core/utils/json/strict_json.cpp
  features/calls/data/api/dto/call_dto.cpp
  features/chats/data/api/dto/chat_detail_dto.cpp
  features/chats/data/api/dto/chat_list_dto.cpp
  features/chats/data/api/dto/chat_wire_enums.cpp
  features/media/data/mp4_header_reader.cpp
  features/messages/application/mentions.cpp
  features/messages/data/api/dto/media_response_dto.cpp
  features/messages/data/api/dto/message_response_dto.cpp
  features/messages/data/api/dto/message_wire_enums.cpp
  features/messages/data/api/dto/reaction_list_dto.cpp
  features/messages/data/api/dto/shared_media_dto.cpp
  features/messages/data/attachment_mappers.cpp
  features/messages/data/message_mappers.cpp
  features/messages/domain/attachment.cpp
  features/messages/domain/message.cpp
  features/messages/domain/message_content.cpp
  features/messages/domain/message_status.cpp
  features/messages/domain/sticker_image_uri.cpp
  features/messages/domain/system_event.cpp
  features/people/data/api/dto/public_user_dto.cpp
  features/people/data/people_mapping.cpp
  features/people/domain/account_status.cpp
  features/people/domain/people_search_page.cpp
  features/people/domain/person.cpp
  features/people/domain/person_ref.cpp
  features/people/domain/presence.cpp
  features/stickers/domain/sticker_scope.cpp
  shared/realtime/realtime_event.cpp
  shared/realtime/realtime_event_parser.cpp)
