# The layers as include paths. Every header is included as "<area>/<name>.h",
# and an area's headers resolve only for the targets that link the area's
# library: each library exposes an include root of its own, a folder that
# holds nothing but a link named after the area to src/<area>. A library's
# own files see no project-wide path, so what they may include is exactly
# what they link; so do the programs, the local backend, the tests and the
# benchmarks. A screen that includes "backend/…" or a kit widget that
# includes "services/…" stops at the preprocessor (tests/layers checks it).
include_guard(GLOBAL)

# brivana_include_root(<target> <name> <folder>): <target> and what links it
# include <folder>'s headers as "<name>/…", and nothing else of the tree.
function(brivana_include_root target name folder)
  set(root ${CMAKE_BINARY_DIR}/include_roots/${name})
  if(NOT IS_SYMLINK ${root}/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC RESULT failed)
    if(failed)
      # No links on this file system: the build still works, unchecked.
      message(WARNING "layers: ${root}/${name} not linked (${failed}); include rules not enforced")
      get_filename_component(root ${folder} DIRECTORY)
    endif()
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# brivana_layer(<target> <area>...): <target> owns the headers of src/<area>.
function(brivana_layer target)
  set_property(TARGET ${target} PROPERTY INCLUDE_DIRECTORIES "")
  foreach(area IN LISTS ARGN)
    brivana_include_root(${target} ${area} ${CMAKE_SOURCE_DIR}/src/${area})
  endforeach()
endfunction()
