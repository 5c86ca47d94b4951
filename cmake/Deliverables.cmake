# The program and the GPU plug-in, each made of all objects of the libraries that name it in INTO.
# The third deliverable, libqorruntime.so, is made in Targets.cmake, since everything links it.

function(vn_assemble target deliverable)
  get_property(libraries GLOBAL PROPERTY VN_INTO_${deliverable})
  foreach(library ${libraries})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${library}>)
    get_target_property(deps ${library} VN_DEPS)
    list(FILTER deps INCLUDE REGEX "::")
    target_link_libraries(${target} PRIVATE ${deps})
  endforeach()
  target_link_libraries(${target} PRIVATE qorruntime)
  vn_export(${target} ${PROJECT_SOURCE_DIR}/cmake/exports/${deliverable}.map)
endfunction()

add_library(qorgpu-vnnative SHARED ${vn_empty_source})
vn_assemble(qorgpu-vnnative plugin)

add_executable(varnok ${vn_empty_source})
vn_assemble(varnok program)
add_dependencies(varnok qorgpu-vnnative sample_game)
