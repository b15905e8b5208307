# The layers as include paths. Every header is included as "<area>/<name>.h",
# and an area's headers resolve only for the targets that link the area's
# library: each library exposes an include root of its own, a folder that
# holds nothing but a link named after the area to src/<area>. A library's
# own files lose the project-wide src/ path, so what they may include is
# exactly what they link. A screen that includes "backend/…" or a kit widget
# that includes "services/…" stops at the preprocessor (tests/layers checks it).
include_guard(GLOBAL)

# brivana_layer(<target> <area>...): <target> owns the headers of src/<area>.
function(brivana_layer target)
  set_property(TARGET ${target} PROPERTY INCLUDE_DIRECTORIES "")
  foreach(area IN LISTS ARGN)
    set(root ${CMAKE_BINARY_DIR}/include_roots/${area})
    if(NOT IS_SYMLINK ${root}/${area})
      file(MAKE_DIRECTORY ${root})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${area} ${root}/${area} SYMBOLIC RESULT failed)
      if(failed)
        # No links on this file system: the build still works, unchecked.
        message(WARNING "layers: ${root}/${area} not linked (${failed}); include rules not enforced")
        set(root ${CMAKE_SOURCE_DIR}/src)
      endif()
    endif()
    target_include_directories(${target} PUBLIC ${root})
  endforeach()
endfunction()
