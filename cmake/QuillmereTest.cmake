# quillmere_test(NAME <name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>] [TIMEOUT <s>])
# One test executable per unit; tests link the libraries, never the sources.
function(quillmere_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  # A test needing what this system's build lacks (the stand-in site and the
  # loopback test servers are Linux's) is not built here.
  foreach(lib IN LISTS T_LIBS)
    if(lib MATCHES "^quillmere_" AND NOT TARGET ${lib})
      return()
    endif()
  endforeach()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock quillmere_build)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Loopback servers only: a proxy from the environment must never come
  # between. Added to the user's own exemptions, not in their place.
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT_MODIFICATION "no_proxy=string_append:,127.0.0.1,localhost;NO_PROXY=string_append:,127.0.0.1,localhost")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# quillmere_library(<name> <sources...> [LIBS <targets...>]): a layer's library, includes rooted at src/.
function(quillmere_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${L_LIBS} PRIVATE quillmere_build)
endfunction()
