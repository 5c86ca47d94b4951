# The way from guest source to host code: compile for PowerPC, link, wrap as a plain default.xex,
# translate with the recompiler, and compile the translation. sample/toolchain has what guest
# sources include and link.

find_program(VN_GUEST_CXX powerpc-linux-gnu-g++ REQUIRED)

set(vn_guest_toolchain ${PROJECT_SOURCE_DIR}/sample/toolchain)
set(vn_guest_options
    -std=c++20 -O2 -Wall -Wextra -Werror -I${PROJECT_SOURCE_DIR} -ffreestanding -fno-exceptions
    -fno-rtti -fno-threadsafe-statics -fno-stack-protector -fno-asynchronous-unwind-tables
    -fno-math-errno -fno-pie -msdata=none -mpowerpc-gpopt -mpowerpc-gfxopt -Wa,-many,-mregnames
    # What a translation depends on; src/recompiler/README.md says why and what goes wrong without.
    -fno-reorder-blocks-and-partition -mno-relative-jumptables -fno-ipa-ra)

# vn_guest_objects(VARIABLE SOURCES file... [OPTIONS option...] [DEPENDS generated_file...])
# Compiles .cc and .S files for the guest and sets VARIABLE to the objects.
function(vn_guest_objects variable)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;OPTIONS;DEPENDS")
  set(objects)
  foreach(source ${arg_SOURCES})
    cmake_path(ABSOLUTE_PATH source NORMALIZE)
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${source})
    string(MAKE_C_IDENTIFIER ${name} name)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${variable}.${name}.o)
    add_custom_command(
      OUTPUT ${object} DEPENDS ${source} ${arg_DEPENDS} DEPFILE ${object}.d VERBATIM
      COMMAND ${VN_GUEST_CXX} ${vn_guest_options} ${arg_OPTIONS} -MD -MF ${object}.d
              -c ${source} -o ${object})
    list(APPEND objects ${object})
  endforeach()
  set(${variable} ${objects} PARENT_SCOPE)
endfunction()

# vn_translated_library(NAME FOLDER folder [UNITS count] [INTO program])
# Compiles a folder of the recompiler's output: the units that are there, or COUNT still to be made.
function(vn_translated_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER;UNITS" "INTO")
  if(arg_UNITS)
    vn_unit_files(units ${arg_FOLDER}/varnok_recomp ${arg_UNITS} cc)
  else()
    file(GLOB units CONFIGURE_DEPENDS ${arg_FOLDER}/varnok_recomp.*.cc)
  endif()
  set(tables ${arg_FOLDER}/varnok_image.cc ${arg_FOLDER}/varnok_register.cc)
  vn_library(${name} OPTIMIZE INTO ${arg_INTO} SOURCES ${units} ${tables})
  # Guest arithmetic rounds at every step and in the mode that the guest chose.
  target_compile_options(${name} PRIVATE -ffp-contract=off -frounding-math -fno-math-errno
                         -fno-strict-aliasing -fno-plt -mno-avx -g0 -w)
  # Keeps guest registers in host registers across the flush-mode test at the head of a loop.
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-ftree-partial-pre>)
  # Guest threads share guest memory as the console's processors do, ordered by the guest's own
  # reservations and kernel objects, which ThreadSanitizer does not see.
  if(VN_SANITIZE MATCHES thread)
    target_compile_options(${name} PRIVATE -fno-sanitize=thread)
  endif()
  # Found by name, so that the generated header that includes it does not hold the folder's path,
  # which would keep two checkouts from sharing the compiler cache.
  target_include_directories(${name} PRIVATE ${arg_FOLDER})
  target_precompile_headers(${name} PRIVATE <varnok_pch.h>)
  set_source_files_properties(${tables} PROPERTIES SKIP_PRECOMPILE_HEADERS ON COMPILE_OPTIONS -O0)
endfunction()

function(vn_unit_files variable stem count extension)
  set(files)
  math(EXPR last "${count} - 1")
  foreach(number RANGE ${last})
    list(APPEND files ${stem}.${number}.${extension})
  endforeach()
  set(${variable} ${files} PARENT_SCOPE)
endfunction()

# vn_guest_program(NAME SOURCES file... [OPTIONS option...] [DEPENDS generated_file...]
#                  [OBJECTS object...] [LINKER_SCRIPT file] [UNITS count] [FOLDER folder]
#                  [INTO program])
# Makes the library NAME from guest sources whose entry point is `xstart`. FOLDER receives
# program.elf, default.xex, default.toml and the translation. Whoever links the library can include
# "guest_symbols.h" and finds FOLDER in the macro GUEST_FOLDER. A host program holds one guest.
# Keep guest .cc files in a folder that no host target takes its sources from.
function(vn_guest_program name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LINKER_SCRIPT;UNITS;FOLDER"
                        "SOURCES;OPTIONS;DEPENDS;OBJECTS;INTO")
  if(NOT arg_LINKER_SCRIPT)
    set(arg_LINKER_SCRIPT ${vn_guest_toolchain}/guest.ld)
  endif()
  cmake_path(ABSOLUTE_PATH arg_LINKER_SCRIPT)
  if(NOT arg_UNITS)
    set(arg_UNITS 2)
  endif()
  set(folder ${CMAKE_CURRENT_BINARY_DIR}/${name})
  if(arg_FOLDER)
    set(folder ${arg_FOLDER})
  endif()
  file(MAKE_DIRECTORY ${folder})

  vn_guest_objects(${name}_own SOURCES ${arg_SOURCES} OPTIONS ${arg_OPTIONS} DEPENDS ${arg_DEPENDS})
  vn_guest_objects(${name}_support OPTIONS -fno-tree-loop-distribute-patterns
                   SOURCES ${vn_guest_toolchain}/freestanding.cc ${vn_guest_toolchain}/set_jump.S)
  set(objects ${${name}_own} ${arg_OBJECTS} ${${name}_support})
  add_custom_command(
    OUTPUT ${folder}/program.elf VERBATIM
    DEPENDS ${objects} ${arg_LINKER_SCRIPT} ${vn_guest_toolchain}/guest.ld
    COMMAND ${VN_GUEST_CXX} -nostdlib -static -no-pie -Wl,--build-id=none,-z,noexecstack
            -L${vn_guest_toolchain} -T ${arg_LINKER_SCRIPT} ${objects} -lgcc
            -o ${folder}/program.elf)
  add_custom_command(
    OUTPUT ${folder}/default.xex ${folder}/default.toml ${folder}/guest_symbols.h VERBATIM
    DEPENDS ${folder}/program.elf wrap_elf
    COMMAND wrap_elf ${folder}/program.elf ${arg_UNITS} ${folder})

  vn_unit_files(units ${folder}/varnok_recomp ${arg_UNITS} cc)
  vn_unit_files(headers ${folder}/varnok_funcs ${arg_UNITS} h)
  add_custom_command(
    OUTPUT ${units} ${headers} ${folder}/varnok_pch.h ${folder}/varnok_image.cc
           ${folder}/varnok_register.cc
    DEPENDS ${folder}/default.xex ${folder}/default.toml recompiler VERBATIM
    COMMAND recompiler ${folder}/default.xex ${folder}/default.toml ${folder})

  vn_translated_library(${name} FOLDER ${folder} UNITS ${arg_UNITS} INTO ${arg_INTO})
  target_include_directories(${name} INTERFACE ${folder})
  target_compile_definitions(${name} INTERFACE GUEST_FOLDER="${folder}")
endfunction()
