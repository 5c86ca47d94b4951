# Compiler, linker and output settings for every target.

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
# Programs and shared libraries lie together, as they do once installed.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_INSTALL_RPATH $ORIGIN)
set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
set(CMAKE_OPTIMIZE_DEPENDENCIES ON)

add_compile_options(-Wall -Wextra -Werror -Wno-missing-field-initializers -Wno-unused-parameter
                    -msse4.1 -fno-semantic-interposition -ffunction-sections)
if(CMAKE_CXX_COMPILER_ID STREQUAL GNU AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # g++ 12 reports these falsely inside the standard library once it optimises.
  add_compile_options(-Wno-restrict -Wno-maybe-uninitialized -Wno-array-bounds
                      -Wno-stringop-overflow -Wno-stringop-overread)
endif()
add_link_options(-Wl,--gc-sections)

# No build records where its checkout lies, so that two checkouts build the same program: file
# names (in __FILE__, std::source_location and debug information) are relative to the source
# folder, and the compiler's working folder, the build folder, is "." (tools find the files when
# run from the source folder). GCC takes the last map that matches, so the build folder, which
# may lie inside the source folder, comes after it; without its slash it matches only itself.
file(RELATIVE_PATH vn_binary_in_source ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=.
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}/=${vn_binary_in_source}/)

set(VN_SANITIZE "" CACHE STRING "The sanitizers to build with, as for -fsanitize=")
if(VN_SANITIZE)
  add_compile_options(-fsanitize=${VN_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${VN_SANITIZE})
endif()

# The fuzz entries need clang, whose libFuzzer gives them their main.
option(VN_FUZZ "Build the fuzz entries of tests/fuzz; VN_SANITIZE must hold fuzzer-no-link" OFF)

find_program(VN_MOLD mold)
if(VN_MOLD)
  # Page-aligned segments: mold 1.10 can otherwise start the read-only-after-relocation range a
  # few bytes before the writable segment's page, in a gap that nothing maps, and the loader then
  # refuses the program ("cannot apply additional memory protection after relocation").
  add_link_options(-fuse-ld=mold -Wl,-z,separate-loadable-segments)
endif()

find_program(VN_CCACHE ccache)
if(VN_CCACHE)
  # Relative paths let several checkouts share results, precompiled headers included.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1 CCACHE_DEPEND=1 CCACHE_INODECACHE=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${VN_CCACHE})
endif()
