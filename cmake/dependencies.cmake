find_package(Qt6 6.4 REQUIRED COMPONENTS
  Core Gui Widgets Network WebSockets Svg DBus Concurrent Test)
find_package(QCoro6 REQUIRED COMPONENTS Core Network WebSockets)
find_package(Qt6Keychain REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
# Grapheme clusters: Qt 6.4's boundary finder splits emoji that follow Khmer letters.
find_package(ICU REQUIRED COMPONENTS uc)
find_package(PkgConfig REQUIRED)
pkg_check_modules(MPV REQUIRED IMPORTED_TARGET mpv)
pkg_check_modules(SQLCIPHER REQUIRED IMPORTED_TARGET sqlcipher)
# Start-up reads the font configuration early (core/utils/assets); Qt loads the library anyway.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

# The local store needs FTS5, JSON functions and upserts: SQLCipher 4 on SQLite 3.35 or newer.
# The pkg-config module reports the SQLite version, so the SQLCipher major version is read from the header.
find_path(SQLCIPHER_HEADER_DIR sqlcipher/sqlite3.h HINTS ${SQLCIPHER_INCLUDE_DIRS} PATH_SUFFIXES ..)
set(_sqlcipher_ok FALSE)
if(SQLCIPHER_VERSION VERSION_GREATER_EQUAL 3.35)
  try_run(_sqlcipher_run _sqlcipher_compiled
    SOURCES "${CMAKE_CURRENT_LIST_DIR}/sqlcipher_version.cpp"
    LINK_LIBRARIES PkgConfig::SQLCIPHER
    RUN_OUTPUT_VARIABLE _sqlcipher_version)
  if(_sqlcipher_compiled AND _sqlcipher_run EQUAL 0 AND _sqlcipher_version MATCHES "^([0-9]+)\\.")
    if(CMAKE_MATCH_1 GREATER_EQUAL 4)
      set(_sqlcipher_ok TRUE)
    endif()
  endif()
endif()
if(NOT _sqlcipher_ok)
  message(FATAL_ERROR
    "SQLCipher 4 or newer is required (found SQLite ${SQLCIPHER_VERSION}, SQLCipher '${_sqlcipher_version}'). "
    "Debian 12's own libsqlcipher-dev is 3.x; run scripts/install-deps, which installs 4.x from bookworm-backports.")
endif()
string(STRIP "${_sqlcipher_version}" _sqlcipher_version)
message(STATUS "SQLCipher ${_sqlcipher_version} on SQLite ${SQLCIPHER_VERSION}")

# SQLCipher and OpenSSL's crypto library are opened on first use
# (core/db/sqlite_library, core/security/crypto_library): the program library
# takes their headers only, and the file names come from what was found here.
function(talvio_soname_of library out)
  execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${library}" OUTPUT_VARIABLE _dump RESULT_VARIABLE _result)
  if(NOT _result EQUAL 0 OR NOT _dump MATCHES "SONAME +([^\n]+)")
    message(FATAL_ERROR "No shared library name in ${library}")
  endif()
  string(STRIP "${CMAKE_MATCH_1}" _soname)
  set(${out} "${_soname}" PARENT_SCOPE)
endfunction()
find_library(SQLCIPHER_LIBRARY_FILE NAMES ${SQLCIPHER_LIBRARIES} HINTS ${SQLCIPHER_LIBRARY_DIRS} REQUIRED)
talvio_soname_of("${SQLCIPHER_LIBRARY_FILE}" TALVIO_SQLCIPHER_SONAME)
talvio_soname_of("${OPENSSL_CRYPTO_LIBRARY}" TALVIO_CRYPTO_SONAME)
add_library(talvio_sqlcipher_openssl_headers INTERFACE IMPORTED)
set_target_properties(talvio_sqlcipher_openssl_headers PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${SQLCIPHER_INCLUDE_DIRS};${OPENSSL_INCLUDE_DIR}"
  INTERFACE_COMPILE_OPTIONS "${SQLCIPHER_CFLAGS_OTHER}")
