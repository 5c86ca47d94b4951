# The installed form: one folder laid out as the build's bin folder, which runs wherever it lies and
# writes only below itself. It carries SDL3, the one library that the program needs beyond the
# system's, and in `licences` the terms of each third party that it carries or has linked in.

# The linker drops the room that CMake leaves in a build's search path for the installed one, so
# the deliverables are copied as they are and given their search path afresh.
foreach(deliverable varnok qorgpu-vnnative qorruntime)
  install(PROGRAMS $<TARGET_FILE:${deliverable}> DESTINATION .)
  install(CODE "file(RPATH_SET FILE \"\${CMAKE_INSTALL_PREFIX}/$<TARGET_FILE_NAME:${deliverable}>\"
                              NEW_RPATH \\$ORIGIN)")
endforeach()
install(IMPORTED_RUNTIME_ARTIFACTS SDL3::SDL3-shared LIBRARY DESTINATION .)
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/data DESTINATION .)
# The pictures of buttons and keys that the game's prompts and the menus look for beside the program.
install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/glyphs DESTINATION .)

cmake_path(GET VN_IMGUI_LIBRARY PARENT_PATH imgui_libraries)
find_file(VN_LICENCE_SDL3 LICENSE.txt REQUIRED NO_DEFAULT_PATH
          PATHS ${SDL3_DIR}/../../../share/licenses/SDL3)
find_file(VN_LICENCE_IMGUI LICENSE.txt REQUIRED NO_DEFAULT_PATH
          PATHS ${imgui_libraries}/../share/licenses/imgui)
find_file(VN_LICENCE_FFMPEG COPYING.LGPLv2.1 REQUIRED NO_DEFAULT_PATH
          PATHS ${VN_DEPS_DIR}/ffmpeg/share/licenses/ffmpeg)
find_file(VN_LICENCE_GLSLANG copyright REQUIRED NO_DEFAULT_PATH PATHS /usr/share/doc/glslang-dev)
find_file(VN_LICENCE_SPIRV_TOOLS copyright REQUIRED NO_DEFAULT_PATH PATHS /usr/share/doc/spirv-tools)
find_file(VN_LICENCE_SPIRV_CROSS copyright REQUIRED NO_DEFAULT_PATH
          PATHS /usr/share/doc/libspirv-cross-c-shared-dev)
find_file(VN_LICENCE_ZLIB copyright REQUIRED NO_DEFAULT_PATH PATHS /usr/share/doc/zlib1g-dev)
find_file(VN_LICENCE_STB copyright REQUIRED NO_DEFAULT_PATH PATHS /usr/share/doc/libstb-dev)
find_file(VN_LICENCE_XXHASH copyright REQUIRED NO_DEFAULT_PATH PATHS /usr/share/doc/libxxhash-dev)
find_file(VN_LICENCE_SIMDE copyright REQUIRED NO_DEFAULT_PATH PATHS /usr/share/doc/libsimde-dev)

# The allocator is a header whose terms are its opening comment.
file(READ ${VN_VMA_INCLUDE}/vk_mem_alloc.h vma_header LIMIT 4096)
string(FIND "${vma_header}" "\n\n" vma_terms_end)
string(SUBSTRING "${vma_header}" 0 ${vma_terms_end} vma_terms)
string(REGEX REPLACE "(^|\n)// ?" "\\1" vma_terms "${vma_terms}")
set(vma_licence ${PROJECT_BINARY_DIR}/licences/VulkanMemoryAllocator.txt)
string(STRIP "${vma_terms}" vma_terms)
file(CONFIGURE OUTPUT ${vma_licence} CONTENT "${vma_terms}\n")

foreach(licence SDL3 IMGUI FFMPEG GLSLANG SPIRV_TOOLS SPIRV_CROSS ZLIB STB XXHASH SIMDE)
  string(TOLOWER ${licence} name)
  string(REPLACE _ - name ${name})
  install(FILES ${VN_LICENCE_${licence}} DESTINATION licences RENAME ${name}.txt)
endforeach()
install(FILES ${vma_licence} DESTINATION licences)
