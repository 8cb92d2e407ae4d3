cmake_minimum_required(VERSION 3.20)
# Writes a linker version script (OUTPUT) that exports the external names the
# objects (OBJECTS, separated by "|") define or use, and hides every other name
# of the library.
string(REPLACE "|" ";" objects "${OBJECTS}")
execute_process(COMMAND "${NM}" -g --format=just-symbols ${objects}
                OUTPUT_VARIABLE names COMMAND_ERROR_IS_FATAL ANY)
# One name a line; with several objects, nm heads each one's names with its path.
string(REPLACE "\n" ";" names "${names}")
list(FILTER names EXCLUDE REGEX "(^$|:$)")
list(REMOVE_DUPLICATES names)
if(NOT names)
  message(FATAL_ERROR "no names in ${OBJECTS}")
endif()
list(JOIN names ";\n    " names)
file(WRITE "${OUTPUT}.new" "{\n  global:\n    ${names};\n  local: *;\n};\n")
# Unchanged names leave the library's link as it is.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
