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
