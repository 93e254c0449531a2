# The libraries of the Windows build, from scripts/windows-deps, under the
# names the Linux build finds them by, so that the layers link them alike.
set(deps "${QUILLMERE_WINDOWS_DEPS}")
if(NOT EXISTS "${deps}/lib/libcurl.a")
  message(FATAL_ERROR "No libraries in ${deps}: run scripts/windows-deps first (make test-windows does)")
endif()
find_package(Threads REQUIRED)

function(quillmere_windows_library name)
  cmake_parse_arguments(W "" "" "LIBS;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${deps}/include"
    INTERFACE_LINK_LIBRARIES "${W_LIBS}" INTERFACE_COMPILE_DEFINITIONS "${W_DEFINES}")
endfunction()

quillmere_windows_library(PkgConfig::PCRE2 LIBS "${deps}/lib/libpcre2-16.a" DEFINES PCRE2_STATIC)
quillmere_windows_library(PkgConfig::PSL LIBS "${deps}/lib/libpsl.a;ws2_32" DEFINES PSL_STATIC)
quillmere_windows_library(CURL::libcurl LIBS "${deps}/lib/libcurl.a;PkgConfig::PSL;ws2_32;crypt32;secur32;bcrypt;advapi32"
  DEFINES CURL_STATICLIB)
# Header-only: CLI11, and ICU's UTF-8 macros (the Windows build has no ICU library).
quillmere_windows_library(CLI11::CLI11)
quillmere_windows_library(PkgConfig::ICU)
set(GTest_DIR "${deps}/lib/cmake/GTest")
if(QUILLMERE_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()

# std::call_once's thread-local variables where clang's code finds them.
add_library(quillmere_mingw_call_once STATIC "${PROJECT_SOURCE_DIR}/cmake/mingw_call_once.cpp")
target_link_libraries(quillmere_build INTERFACE quillmere_mingw_call_once)

# Windows' own libraries the system files call: sockets, the proxy settings,
# the shell, COM.
set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_CXX_STANDARD_LIBRARIES} -lws2_32 -lwinhttp -lshell32 -lole32")

# What ICU decides on Linux, as tables made from ICU at build time by a
# program built for this machine.
set(tables_dir "${PROJECT_BINARY_DIR}/generated")
set(tables_tool "${tables_dir}/make_unicode_tables")
find_program(QUILLMERE_HOST_CXX NAMES c++ g++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
add_custom_command(OUTPUT "${tables_tool}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${tables_dir}"
  COMMAND "${QUILLMERE_HOST_CXX}" -std=c++17 -O1 "${PROJECT_SOURCE_DIR}/cmake/make_unicode_tables.cpp" -o "${tables_tool}"
          -licui18n -licuuc
  DEPENDS "${PROJECT_SOURCE_DIR}/cmake/make_unicode_tables.cpp" VERBATIM)
add_custom_command(OUTPUT "${tables_dir}/simplified_chinese_table.inc"
  COMMAND "${tables_tool}" simplified "${tables_dir}/simplified_chinese_table.inc" DEPENDS "${tables_tool}" VERBATIM)
add_custom_command(OUTPUT "${tables_dir}/code_point_widths.inc"
  COMMAND "${tables_tool}" widths "${tables_dir}/code_point_widths.inc" DEPENDS "${tables_tool}" VERBATIM)
add_custom_target(quillmere_unicode_tables
  DEPENDS "${tables_dir}/simplified_chinese_table.inc" "${tables_dir}/code_point_widths.inc")
