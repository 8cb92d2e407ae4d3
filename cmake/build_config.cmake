# The four build defines. Each environment's values live in config/<env>.json;
# pass one with -DTALVIO_DEFINES=config/production.json, and override a single
# define with -DBACKEND=..., -DAPP_ENV=..., -DAPI_BASE_URL=..., -DSUPPORT_EMAIL=...
set(TALVIO_DEFINES "" CACHE FILEPATH "JSON file with the build defines (config/production.json or config/staging.json)")
set(BACKEND "" CACHE STRING "Backend implementation: api or fake")
set(APP_ENV "" CACHE STRING "Deployment environment: production or staging")
set(API_BASE_URL "" CACHE STRING "API base URL; empty means the staging endpoint")
set(SUPPORT_EMAIL "" CACHE STRING "Support address; empty means the built-in one")

# Each environment's API endpoint, fixed at build time.
set(TALVIO_PRODUCTION_API_URL "https://api.talvio.invalid" CACHE STRING "Production API endpoint")
set(TALVIO_STAGING_API_URL "https://staging-api.talvio.invalid" CACHE STRING "Staging API endpoint")
set(TALVIO_BUILTIN_SUPPORT_EMAIL "support@talvio.invalid" CACHE STRING "Built-in support address")

# Dev builds may trust one extra certificate authority (the test CA that
# scripts/make-test-certs generates). Release builds trust the system store only.
set(TALVIO_DEV_CA_FILE "" CACHE FILEPATH "PEM file of a test CA that a dev build trusts")

set(_defines_file "${TALVIO_DEFINES}")
if(_defines_file AND NOT IS_ABSOLUTE "${_defines_file}")
  set(_defines_file "${CMAKE_SOURCE_DIR}/${_defines_file}")
endif()
foreach(_name BACKEND APP_ENV API_BASE_URL SUPPORT_EMAIL)
  set(TALVIO_DEFINE_${_name} "${${_name}}")
endforeach()
if(_defines_file)
  if(NOT EXISTS "${_defines_file}")
    message(FATAL_ERROR "TALVIO_DEFINES names a missing file: ${_defines_file}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_defines_file}")
  file(READ "${_defines_file}" _json)
  foreach(_name BACKEND APP_ENV API_BASE_URL SUPPORT_EMAIL)
    if("${${_name}}" STREQUAL "")
      string(JSON _value ERROR_VARIABLE _err GET "${_json}" "${_name}")
      if(NOT _err)
        # Values may name the endpoints, e.g. "@TALVIO_PRODUCTION_API_URL@".
        string(CONFIGURE "${_value}" _value @ONLY)
        set(TALVIO_DEFINE_${_name} "${_value}")
      endif()
    endif()
  endforeach()
endif()

set(TALVIO_DEV_CA_PEM "")
if(TALVIO_DEV_CA_FILE)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    message(FATAL_ERROR "TALVIO_DEV_CA_FILE is for dev builds only; a release build trusts the system store alone.")
  endif()
  if(NOT EXISTS "${TALVIO_DEV_CA_FILE}")
    message(FATAL_ERROR "TALVIO_DEV_CA_FILE names a missing file: ${TALVIO_DEV_CA_FILE}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${TALVIO_DEV_CA_FILE}")
  file(READ "${TALVIO_DEV_CA_FILE}" TALVIO_DEV_CA_PEM)
endif()

# Test builds may reach a storage server over plain http on a loopback host.
option(TALVIO_STORAGE_LOOPBACK_HTTP "Allow signed storage addresses over http to a loopback host (test builds)" OFF)
if(TALVIO_STORAGE_LOOPBACK_HTTP AND CMAKE_BUILD_TYPE STREQUAL "Release")
  message(FATAL_ERROR "TALVIO_STORAGE_LOOPBACK_HTTP is for test builds only; a release build asks storage for https.")
endif()
if(TALVIO_STORAGE_LOOPBACK_HTTP)
  set(TALVIO_STORAGE_LOOPBACK_HTTP_VALUE "true")
else()
  set(TALVIO_STORAGE_LOOPBACK_HTTP_VALUE "false")
endif()

message(STATUS "Talvio defines: BACKEND='${TALVIO_DEFINE_BACKEND}' APP_ENV='${TALVIO_DEFINE_APP_ENV}' "
               "API_BASE_URL='${TALVIO_DEFINE_API_BASE_URL}' dev CA: ${TALVIO_DEV_CA_FILE}")
