# Checks that the texts of src/ come from the catalogue; run by the build before
# anything of src/ compiles (cmake -DSRC=... -DSTAMP=... -P).
# - The English catalogue is chosen at the composition root only (main.cpp,
#   talvio_app.cpp, bootstrap.cpp, entry_point.cpp, wiring/) and in l10n/; the
#   rest takes the catalogue of its widget (AppLocalizations::of, ofOrEnglish)
#   or the one it is handed. The files of TALVIO_TEXT_LEFTOVERS still reach for
#   English where no widget or catalogue is at hand; a file leaves the list once
#   it no longer does, and none is added.
# - A control is not given a literal text to show or speak (setText,
#   setAccessibleName, setToolTip, setWindowTitle, setPlaceholderText, a new
#   TlText, TlButton or QLabel): the text is a method of the catalogue.
# Names each wrong line's file and fails; touches STAMP when all is well.
cmake_minimum_required(VERSION 3.25)

set(_roots "^(main|talvio_app|bootstrap|entry_point)\\.cpp$|^wiring/|^l10n/|^shared/l10n/")

# Free functions and non-widget code that still take English themselves.
set(TALVIO_TEXT_LEFTOVERS
  features/media/presentation/album_message_body.cpp
  features/media/presentation/attach_flow.cpp
  features/media/presentation/chat_drop_target.cpp
  features/media/presentation/media_message_body.cpp
  features/media/presentation/upload_status.cpp
  features/messages/presentation/message_notes.cpp
  features/messages/presentation/search/chat_search_matches.cpp
  features/reports/presentation/report_message_screens.cpp
  features/search/presentation/global_search_pane.cpp
  features/search/presentation/search_result_rows.cpp
  features/stickers/presentation/sticker_image.cpp
  features/stickers/presentation/sticker_pack_views.cpp
  features/support/data/url_support_mailer.cpp
  shared/store/store_repair.cpp
)
if(DEFINED LEFTOVERS)
  set(TALVIO_TEXT_LEFTOVERS ${LEFTOVERS})
endif()

set(_sinks "(setText|setAccessibleName|setToolTip|setWindowTitle|setPlaceholderText|new TlText|new TlButton|new QLabel)")
set(_literal "(QStringLiteral\\(|QString\\(|QString::fromUtf8\\(|u8?)?\"[^\"]*[A-Za-z][^\"]*\"")

file(GLOB_RECURSE _files RELATIVE "${SRC}" "${SRC}/*.cpp" "${SRC}/*.h")
set(_wrong "")
foreach(_file IN LISTS _files)
  if(_file MATCHES "${_roots}")
    continue()
  endif()
  file(STRINGS "${SRC}/${_file}" _lines REGEX "AppLocalizations::english\\(\\)|${_sinks}")
  set(_english FALSE)
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "//.*$" "" _code "${_line}")
    if(_code MATCHES "AppLocalizations::english\\(\\)")
      set(_english TRUE)
    endif()
    if(_code MATCHES "${_sinks}\\(${_literal}")
      string(STRIP "${_code}" _shown)
      string(APPEND _wrong "src/${_file}: shows a literal text; make it a method of the catalogue: ${_shown}\n")
    endif()
  endforeach()
  list(FIND TALVIO_TEXT_LEFTOVERS "${_file}" _listed)
  if(_english AND _listed EQUAL -1)
    string(APPEND _wrong "src/${_file}: calls AppLocalizations::english() outside the composition root; "
      "take the catalogue of the widget (AppLocalizations::of) or have it handed in.\n")
  elseif(NOT _english AND NOT _listed EQUAL -1)
    string(APPEND _wrong "src/${_file}: no longer calls AppLocalizations::english(); "
      "take it off TALVIO_TEXT_LEFTOVERS in cmake/check_texts.cmake.\n")
  endif()
endforeach()

foreach(_listed_file IN LISTS TALVIO_TEXT_LEFTOVERS)
  if(NOT EXISTS "${SRC}/${_listed_file}")
    string(APPEND _wrong "src/${_listed_file}: is gone; take it off TALVIO_TEXT_LEFTOVERS in cmake/check_texts.cmake.\n")
  endif()
endforeach()

if(_wrong)
  message(NOTICE "${_wrong}")
  message(FATAL_ERROR "The texts above do not come from the catalogue.")
endif()
file(TOUCH "${STAMP}")
