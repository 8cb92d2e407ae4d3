# The fuzz targets in the normal build: plain programs over their seeds (see
# fuzz/targets.cmake). Included from the top-level CMakeLists.txt.
include("${CMAKE_CURRENT_LIST_DIR}/targets.cmake")

foreach(source IN LISTS TALVIO_FUZZ_APP_SOURCES)
  if(NOT EXISTS "${PROJECT_SOURCE_DIR}/src/${source}")
    message(FATAL_ERROR "fuzz/targets.cmake names src/${source}, which does not exist: update its list.")
  endif()
endforeach()

add_library(talvio_fuzz_driver STATIC "${CMAKE_CURRENT_LIST_DIR}/support/corpus_driver.cpp")
target_link_libraries(talvio_fuzz_driver PUBLIC Qt6::Core)

foreach(target IN LISTS TALVIO_FUZZ_TARGETS)
  add_executable(${target} "${CMAKE_CURRENT_LIST_DIR}/${${target}_SOURCE}")
  target_link_libraries(${target} PRIVATE app talvio_fuzz_driver)
  # The app's sources count on its precompiled header for the JSON library.
  target_compile_options(${target} PRIVATE ${TALVIO_WARNINGS} -include nlohmann/json.hpp)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz-seeds")
  add_test(NAME ${target}_seeds COMMAND ${target} "${CMAKE_CURRENT_LIST_DIR}/${${target}_CORPUS}")
  set_tests_properties(${target}_seeds PROPERTIES ENVIRONMENT "QT_LOGGING_RULES=*=false")
endforeach()
