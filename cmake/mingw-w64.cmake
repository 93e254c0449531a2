# Cross-building for Windows (x86-64) on Debian: clang for the mingw-w64
# target, over the mingw-w64 headers and the posix-thread GCC runtime.
# clang and not mingw's GCC: with posix threads, GCC's thread_local objects
# with destructors crash or read freed memory when their thread exits (GCC bug
# 80816, on real Windows as under Wine); clang's are destroyed correctly.
#   cmake -S . -B build-windows/project -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
# The libraries come from scripts/windows-deps (QUILLMERE_WINDOWS_DEPS).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)

if(NOT QUILLMERE_WINDOWS_DEPS)
  set(QUILLMERE_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-windows/deps")
endif()
get_filename_component(QUILLMERE_WINDOWS_DEPS "${QUILLMERE_WINDOWS_DEPS}" ABSOLUTE)
set(QUILLMERE_WINDOWS_DEPS "${QUILLMERE_WINDOWS_DEPS}" CACHE PATH "Where scripts/windows-deps put the libraries")
# try_compile projects see the same settings.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QUILLMERE_WINDOWS_DEPS)

set(mingw_sysroot /usr/${triple})
file(GLOB mingw_gcc_dirs /usr/lib/gcc/${triple}/*-posix)
list(SORT mingw_gcc_dirs COMPARE NATURAL ORDER DESCENDING)
list(GET mingw_gcc_dirs 0 mingw_gcc)
if(NOT mingw_gcc)
  message(FATAL_ERROR "no posix-thread mingw-w64 GCC runtime (g++-mingw-w64-x86-64-posix)")
endif()

set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER_TARGET ${triple})
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR /usr/bin/${triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${triple}-ranlib CACHE FILEPATH "")
set(CMAKE_SYSROOT ${mingw_sysroot})

# clang does not find the GCC runtime under its "-posix" folder name: say where it is.
set(CMAKE_CXX_FLAGS_INIT
  "-nostdinc++ -isystem ${mingw_gcc}/include/c++ -isystem ${mingw_gcc}/include/c++/${triple} -isystem ${mingw_gcc}/include/c++/backward")
# Everything static: the program imports only Windows' own DLLs.
set(link_flags "-fuse-ld=/usr/bin/${triple}-ld -L${mingw_gcc} -static -Wno-unused-command-line-argument")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_CXX_STANDARD_LIBRARIES "-lstdc++ -lpthread" CACHE STRING "")
set(CMAKE_C_STANDARD_LIBRARIES "-lpthread" CACHE STRING "")

set(CMAKE_FIND_ROOT_PATH ${QUILLMERE_WINDOWS_DEPS} ${mingw_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "${QUILLMERE_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Test programs run under Wine.
find_program(QUILLMERE_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QUILLMERE_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUILLMERE_WINE64})
endif()
