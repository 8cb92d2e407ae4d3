# Checks that the texts of src/ come from the catalogue; run by the build before
# anything of src/ compiles (cmake -DSRC=... -DSTAMP=... -P).
# - The English catalogue is chosen at the composition root only (main.cpp,
#   talvio_app.cpp, bootstrap.cpp, entry_point.cpp, wiring/) and in l10n/; the
#   rest takes the catalogue of its widget (AppLocalizations::of, ofOrEnglish)
#   or the one it is handed.
# - A control is not given a literal text to show or speak (setText,
#   setAccessibleName, setToolTip, setWindowTitle, setPlaceholderText, a new
#   TlText, TlButton or QLabel): the text is a method of the catalogue.
# Names each wrong line's file and fails; touches STAMP when all is well.
cmake_minimum_required(VERSION 3.25)

set(_roots "^(main|talvio_app|bootstrap|entry_point)\\.cpp$|^wiring/|^l10n/|^shared/l10n/")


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
  if(_english)
    string(APPEND _wrong "src/${_file}: calls AppLocalizations::english() outside the composition root; "
      "take the catalogue of the widget (AppLocalizations::of) or have it handed in.\n")
  endif()
endforeach()

if(_wrong)
  message(NOTICE "${_wrong}")
  message(FATAL_ERROR "The texts above do not come from the catalogue.")
endif()
file(TOUCH "${STAMP}")
