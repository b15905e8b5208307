# Build time: the clean build has to stay inside CI's budget on two cores as the
# code grows. Included by the top-level CMakeLists before the areas; the
# per-target settings are applied by brivana_speed_up() once every area exists.
# The linker: GNU gold when the toolchain has it, which links a test program
# in about half the processor time of the default one; lld is not used, as with
# Debian's lld 14 a test program's exceptions never reached their handlers.

# Less debug information where nobody steps through the code (scripts/build asks
# for line tables only): the compiler writes and the linker reads far less.
set(BRIVANA_DEBUG_INFO full CACHE STRING "Debug information of optimised builds: full, lines or none")
set_property(CACHE BRIVANA_DEBUG_INFO PROPERTY STRINGS full lines none)
if(BRIVANA_DEBUG_INFO STREQUAL "lines")
  set(brivana_g -g1)
elseif(BRIVANA_DEBUG_INFO STREQUAL "none")
  set(brivana_g "")
elseif(NOT BRIVANA_DEBUG_INFO STREQUAL "full")
  message(FATAL_ERROR "BRIVANA_DEBUG_INFO must be full, lines or none (not ${BRIVANA_DEBUG_INFO})")
endif()
if(DEFINED brivana_g)
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-g[0-9]?( |$)" "\\1${brivana_g}\\2"
           CMAKE_${lang}_FLAGS_RELWITHDEBINFO "${CMAKE_${lang}_FLAGS_RELWITHDEBINFO}")
  endforeach()
endif()

# The compiler cache, when installed. Precompiled headers are cached only when
# ccache is told to be sloppy about defines and header times.
find_program(BRIVANA_CCACHE ccache)
if(BRIVANA_CCACHE)
  set(brivana_launcher ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${BRIVANA_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${brivana_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${brivana_launcher})
endif()

set(BRIVANA_LINKER gold CACHE STRING "Linker of the programs and libraries: gold or default")
set_property(CACHE BRIVANA_LINKER PROPERTY STRINGS gold default)
if(BRIVANA_LINKER STREQUAL "gold")
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=gold BRIVANA_HAS_GOLD)
  if(BRIVANA_HAS_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
elseif(NOT BRIVANA_LINKER STREQUAL "default")
  message(FATAL_ERROR "BRIVANA_LINKER must be gold or default (not ${BRIVANA_LINKER})")
endif()

# moc through a wrapper that leaves out the compiler's own include folders
# (CMake hands moc all of them); the classes moc sees are the same.
option(BRIVANA_MOC_LEAN "moc without the compiler's own include folders" ON)
set(brivana_moc "")
if(BRIVANA_MOC_LEAN AND TARGET Qt6::moc AND CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
  foreach(config NONE RELEASE RELWITHDEBINFO "")
    if(NOT brivana_moc)
      if(config)
        get_target_property(brivana_moc Qt6::moc IMPORTED_LOCATION_${config})
      else()
        get_target_property(brivana_moc Qt6::moc IMPORTED_LOCATION)
      endif()
    endif()
  endforeach()
endif()
if(brivana_moc)
  set(brivana_moc_skip "")
  foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
    list(APPEND brivana_moc_skip "-I${dir}")
  endforeach()
  string(REPLACE ";" "|" brivana_moc_skip "${brivana_moc_skip}")
  configure_file(${CMAKE_SOURCE_DIR}/cmake/moc_lean.sh.in ${CMAKE_BINARY_DIR}/brivana_moc.sh @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  set(brivana_moc_lean ${CMAKE_BINARY_DIR}/brivana_moc.sh)
endif()

option(BRIVANA_PCH "Precompiled headers for the Qt and core headers most files include" ON)
option(BRIVANA_UNITY "Unity builds for the libraries" ON)
set(BRIVANA_UNITY_BATCH 8 CACHE STRING "Source files per unity batch")

# One compiled header per profile, reused by every target of that profile. The
# carriers define no Qt module macros (a reused header must not see macros its
# users lack), so only the include paths of Gui and Widgets are added by hand.
function(brivana_pch_carrier name profile)
  add_library(${name} OBJECT ${CMAKE_BINARY_DIR}/brivana_pch_stub.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE QCoro6::Core Qt6::Core)
  target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/pch_${profile}.h)
  # The compiled header holds core headers too, which every user links.
  brivana_include_root(${name} core ${CMAKE_SOURCE_DIR}/src/core)
  if(profile STREQUAL "gui")
    target_include_directories(${name} PRIVATE
      $<TARGET_PROPERTY:Qt6::Gui,INTERFACE_INCLUDE_DIRECTORIES>
      $<TARGET_PROPERTY:Qt6::Widgets,INTERFACE_INCLUDE_DIRECTORIES>)
  endif()
endfunction()
if(BRIVANA_PCH)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/brivana_pch_stub.cpp CONTENT "// Carrier of a precompiled header.\n")
  foreach(profile core gui)
    brivana_pch_carrier(brivana_pch_${profile} ${profile})
  endforeach()
  # A compiled header that cannot be used is a silent slowdown: say so.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Winvalid-pch>)
endif()

# The test programs' carriers, made by tests/ with the test programs' own
# options: a compiled header applies only at the optimisation level it was made
# at (-O0 defines no __OPTIMIZE__).
function(brivana_test_pch_carriers)
  if(BRIVANA_PCH)
    foreach(profile core gui)
      brivana_pch_carrier(brivana_pch_test_${profile} ${profile})
    endforeach()
  endif()
endfunction()

# The compiled header a target reuses: widget code gets the larger one.
function(brivana_use_pch target)
  if(NOT BRIVANA_PCH)
    return()
  endif()
  get_target_property(links ${target} LINK_LIBRARIES)
  set(profile core)
  foreach(lib IN LISTS links)
    if(lib MATCHES "^Qt6?::(Widgets|Gui)$" OR lib MATCHES "^brivana_(widgets|theme|screens)")
      set(profile gui)
    endif()
  endforeach()
  # Code under tests/ takes the test programs' carrier, made with their options.
  get_target_property(source_dir ${target} SOURCE_DIR)
  string(FIND "${source_dir}/" "${CMAKE_SOURCE_DIR}/tests/" under_tests)
  if(under_tests EQUAL 0 AND TARGET brivana_pch_test_${profile})
    set(profile test_${profile})
  endif()
  target_precompile_headers(${target} REUSE_FROM brivana_pch_${profile})
  # A program's moc'd classes live in its .cpp files, which include their own
  # .moc: its mocs_compilation.cpp is empty, and loading the compiled header
  # for it alone costs seconds of processor time per program.
  get_target_property(type ${target} TYPE)
  get_target_property(automoc ${target} AUTOMOC)
  if(type STREQUAL "EXECUTABLE" AND automoc)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties(${binary_dir}/${target}_autogen/mocs_compilation.cpp DIRECTORY ${source_dir}
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# Unity batches for a library. Files of one batch share a translation unit, so
# two files that define the same name at file level (helpers in anonymous
# namespaces, file-static functions, types) go to different batches, and a file
# whose defines or using-directives would leak into the next one is compiled on
# its own. The names are read from definitions that start a line, which is how
# this code base writes them.
function(brivana_unity target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  set(files "")
  set(alone "")
  set(index 0)
  foreach(src IN LISTS sources)
    if(NOT src MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(path ${src} ABSOLUTE BASE_DIR ${source_dir})
    get_source_file_property(skip ${path} DIRECTORY ${source_dir} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    file(STRINGS ${path} lines REGEX "^([A-Za-z_#]|\\[\\[|using namespace)")
    set(leaks OFF)
    set(names "")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^(\\[\\[[^]]*\\]\\] *)+" "" line "${line}")
      if(line MATCHES "^(#define|#undef|using namespace)")
        set(leaks ON)
        break()
      endif()
      if(line MATCHES "^(public|private|protected|return|namespace|#)")
        continue()
      endif()
      set(name "")
      if(line MATCHES "^(struct|class|union|enum|enum class|using) +([A-Za-z_][A-Za-z_0-9]*)")
        set(name ${CMAKE_MATCH_2})
      elseif(line MATCHES "(::|~)?([A-Za-z_][A-Za-z_0-9]*) *(\\(|=|\\[|;)")
        if(NOT CMAKE_MATCH_1)
          set(name ${CMAKE_MATCH_2})
        endif()
      endif()
      # Upper-case names are macros used at file level, not definitions.
      if(name AND NOT name MATCHES "^[A-Z_0-9]+$")
        list(APPEND names ${name})
      endif()
    endforeach()
    if(leaks)
      list(APPEND alone ${path})
      continue()
    endif()
    list(APPEND files ${path})
    if(names)
      list(REMOVE_DUPLICATES names)
    endif()
    set(names_${index} ${names})
    math(EXPR index "${index} + 1")
  endforeach()
  if(alone)
    set_source_files_properties(${alone} DIRECTORY ${source_dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  list(LENGTH files total)
  if(total LESS 3)
    return()
  endif()
  # Each file goes to the first batch that has room and defines none of its
  # names.
  set(batches 0)
  set(i 0)
  foreach(path IN LISTS files)
    set(chosen -1)
    set(b 0)
    while(chosen LESS 0 AND b LESS batches)
      list(LENGTH batch_${b} size)
      set(clash OFF)
      if(size GREATER_EQUAL BRIVANA_UNITY_BATCH)
        set(clash ON)
      else()
        foreach(name IN LISTS names_${i})
          if(name IN_LIST batch_names_${b})
            set(clash ON)
            break()
          endif()
        endforeach()
      endif()
      if(NOT clash)
        set(chosen ${b})
      endif()
      math(EXPR b "${b} + 1")
    endwhile()
    if(chosen LESS 0)
      set(chosen ${batches})
      math(EXPR batches "${batches} + 1")
    endif()
    list(APPEND batch_${chosen} ${path})
    list(APPEND batch_names_${chosen} ${names_${i}})
    set_source_files_properties(${path} DIRECTORY ${source_dir} PROPERTIES UNITY_GROUP "${target}_${chosen}")
    math(EXPR i "${i} + 1")
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # Within a batch the later files count as headers, and GCC then warns about
  # coroutine frames that hold a type local to their file.
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
  list(LENGTH alone skipped)
  message(VERBOSE "[build] ${target}: ${total} files in ${batches} unity batches of up to ${BRIVANA_UNITY_BATCH}, ${skipped} alone")
endfunction()

# Libraries and programs of the given folders and those below them: every C++
# target that links Qt or one of ours gets the compiled header and, for the
# libraries, unity batches.
function(brivana_speed_up)
  foreach(dir IN LISTS ARGN)
    if(NOT EXISTS ${dir}/CMakeLists.txt)
      continue()
    endif()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    if(subdirs)
      brivana_speed_up(${subdirs})
    endif()
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|EXECUTABLE)$")
        continue()
      endif()
      get_target_property(links ${target} LINK_LIBRARIES)
      if(NOT links MATCHES "(Qt6?::|brivana_)")
        continue()
      endif()
      brivana_use_pch(${target})
      if(brivana_moc_lean)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${brivana_moc_lean})
      endif()
      if(BRIVANA_UNITY AND type MATCHES "LIBRARY$")
        brivana_unity(${target})
      endif()
    endforeach()
  endforeach()
endfunction()
