# Puts files into a target as constants, declared in a generated header. Calls may share a header.

set(vn_embed_script ${CMAKE_CURRENT_LIST_DIR}/embed.py)

function(vn_declare_embedded header namespace declaration)
  set_property(GLOBAL APPEND PROPERTY VN_EMBED_HEADERS ${header})
  set_property(GLOBAL APPEND_STRING PROPERTY VN_EMBED_${header}
               "namespace ${namespace} { extern const ${declaration}; }\n")
endfunction()

# vn_embed(TARGET HEADER path NAMESPACE name FILES file...)
# One std::string_view a file, named for it: `blur_x.frag.glsl` gives kBlurXFrag and `changelog.md`
# kChangelog. In a .glsl file each #include "path" is expanded once (beside the file, else from
# src/), so the text is ready for a compiler that has no includes.
function(vn_embed target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "HEADER;NAMESPACE" "FILES")
  foreach(file ${arg_FILES})
    cmake_path(ABSOLUTE_PATH file)
    cmake_path(GET file STEM LAST_ONLY stem)
    string(REGEX MATCHALL "[A-Za-z0-9]+" words ${stem})
    set(name k)
    foreach(word ${words})
      string(SUBSTRING ${word} 0 1 initial)
      string(SUBSTRING ${word} 1 -1 rest)
      string(TOUPPER ${initial} initial)
      string(APPEND name ${initial}${rest})
    endforeach()
    set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${name}.cc)
    add_custom_command(
      OUTPUT ${output} DEPENDS ${file} ${vn_embed_script} DEPFILE ${output}.d VERBATIM
      COMMAND ${VN_PYTHON} ${vn_embed_script} ${file} ${output} ${arg_NAMESPACE} ${name}
              --root ${PROJECT_SOURCE_DIR}/src)
    target_sources(${target} PRIVATE ${output})
    vn_declare_embedded(${arg_HEADER} ${arg_NAMESPACE} "std::string_view ${name}")
  endforeach()
endfunction()

# vn_embed_spirv(TARGET HEADER path NAMESPACE name NAME kName SOURCE file STAGE comp|vert|frag...
#                [DEFINES NAME=value...] [TARGET_ENV vulkan1.0])
# The GLSL file, includes expanded as above, compiled to a std::span<const uint32_t>.
function(vn_embed_spirv target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "HEADER;NAMESPACE;NAME;SOURCE;STAGE;TARGET_ENV" "DEFINES")
  if(NOT arg_TARGET_ENV)
    set(arg_TARGET_ENV vulkan1.0)
  endif()
  cmake_path(ABSOLUTE_PATH arg_SOURCE)
  list(TRANSFORM arg_DEFINES PREPEND -D)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/embedded/${arg_NAME}.cc)
  add_custom_command(
    OUTPUT ${output} DEPENDS ${arg_SOURCE} ${vn_embed_script} DEPFILE ${output}.d VERBATIM
    COMMAND ${VN_PYTHON} ${vn_embed_script} ${arg_SOURCE} ${output} ${arg_NAMESPACE} ${arg_NAME}
            --root ${PROJECT_SOURCE_DIR}/src --compile ${VN_GLSLANG} --quiet --target-env
            ${arg_TARGET_ENV} --stdin -S ${arg_STAGE} ${arg_DEFINES})
  target_sources(${target} PRIVATE ${output})
  vn_declare_embedded(${arg_HEADER} ${arg_NAMESPACE} "std::span<const uint32_t> ${arg_NAME}")
endfunction()

function(vn_write_embedded_headers)
  get_property(headers GLOBAL PROPERTY VN_EMBED_HEADERS)
  list(REMOVE_DUPLICATES headers)
  foreach(header ${headers})
    get_property(declarations GLOBAL PROPERTY VN_EMBED_${header})
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/include/${header} CONTENT
         "#pragma once\n#include <cstdint>\n#include <span>\n#include <string_view>\n${declarations}")
  endforeach()
endfunction()
