# Runs cmake/check_texts.cmake over a small tree and checks that it names exactly
# the wrong files, with the rule each breaks, then passes once they are gone.
#   cmake -DCHECK=cmake/check_texts.cmake -DWORK=<scratch folder> -P check_texts_test.cmake
cmake_minimum_required(VERSION 3.25)

set(tree "${WORK}/src")
file(REMOVE_RECURSE "${WORK}")

# The composition root and the catalogue may take English; a widget takes the
# catalogue of its scope; keys, punctuation and texts from the catalogue pass.
file(WRITE "${tree}/main.cpp" [=[
const AppLocalizations& texts = AppLocalizations::english();
]=])
file(WRITE "${tree}/wiring/chats.cpp" [=[
showNote(messenger, AppLocalizations::english());
]=])
file(WRITE "${tree}/l10n/app_localizations.cpp" [=[
const AppLocalizations& AppLocalizations::english() { return en; }
]=])
file(WRITE "${tree}/features/chats/presentation/good.cpp" [=[
title_->setText(AppLocalizations::of(this).chats().chatsTitle());
auto* dot = new TlText(QStringLiteral("·"), TalvioTypography::small());
button->setAccessibleName(texts.kit().close());
setObjectName(QStringLiteral("chat.header"));
// Comments may say AppLocalizations::english() and setText("Hello").
]=])
file(WRITE "${tree}/features/chats/presentation/english.cpp" [=[
const AppLocalizations& texts = AppLocalizations::english();
]=])
file(WRITE "${tree}/features/chats/presentation/literal.cpp" [=[
label->setAccessibleName(QStringLiteral("Close search"));
]=])
file(WRITE "${tree}/features/chats/presentation/tip.cpp" [=[
button->setToolTip(u"New chat"_s);
]=])
set(wrong features/chats/presentation/english.cpp
    features/chats/presentation/literal.cpp features/chats/presentation/tip.cpp)

execute_process(COMMAND "${CMAKE_COMMAND}" "-DSRC=${tree}" "-DSTAMP=${WORK}/stamp"
  -P "${CHECK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with texts outside the catalogue:\n${out}${err}")
endif()
string(REGEX MATCHALL "src/[^:\n]+:" named "${err}")
list(TRANSFORM named REPLACE "^src/(.*):$" "\\1")
list(REMOVE_DUPLICATES named)
list(SORT named)
if(NOT named STREQUAL wrong)
  message(FATAL_ERROR "the check named\n  ${named}\ninstead of\n  ${wrong}\n${err}")
endif()
foreach(said "outside the composition root" "shows a literal text")
  string(FIND "${err}" "${said}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not say \"${said}\":\n${err}")
  endif()
endforeach()

file(REMOVE "${tree}/features/chats/presentation/english.cpp" "${tree}/features/chats/presentation/literal.cpp"
  "${tree}/features/chats/presentation/tip.cpp")
execute_process(COMMAND "${CMAKE_COMMAND}" "-DSRC=${tree}" "-DSTAMP=${WORK}/stamp" -P "${CHECK}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS "${WORK}/stamp")
  message(FATAL_ERROR "the check refused a tree whose texts all come from the catalogue:\n${out}${err}")
endif()
