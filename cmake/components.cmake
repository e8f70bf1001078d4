# Component libraries whose targets expose only their own public headers.
#
# Every component is one static library, corvane_<name>, built from the .cpp files of
# src/<name>. Its public headers (every header there except the private *_p.h) are staged as
# links in <build>/include/<name>/<name>/, and that directory is the only include directory the
# library publishes: "<name>/<header>.h" resolves for the library and its users, while private
# headers are reached only by a plain relative include from their own directory. A component
# sees the public headers of the components CORVANE_USES_<name> lists and nothing else, so an
# include that points the wrong way, or into another component's private header, fails to
# compile.

# Stages the public headers of `dir` for `name` and stores the include directory in `out_var`.
# The glob re-runs the configure step whenever a header appears or disappears; the links follow
# edits by themselves.
function(corvane_stage_headers name dir out_var)
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  list(FILTER headers EXCLUDE REGEX "_p\\.h$")
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${name})
  foreach(header IN LISTS headers)
    cmake_path(GET header FILENAME file_name)
    file(CREATE_LINK ${header} ${root}/${name}/${file_name} SYMBOLIC)
  endforeach()
  set(${out_var} ${root} PARENT_SCOPE)
endfunction()

# corvane_add_component(<name> [SOURCES <extra source>...]): the library of the current source
# directory, publishing its staged headers and linked with the components it may use. Third-party
# libraries are the component's own business: it links them PRIVATE, unless one of its public
# headers needs them.
function(corvane_add_component name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES")
  if(NOT DEFINED CORVANE_USES_${name})
    message(FATAL_ERROR "component ${name} has no CORVANE_USES_${name} entry")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(corvane_${name} STATIC ${sources} ${arg_SOURCES})
  corvane_stage_headers(${name} ${CMAKE_CURRENT_SOURCE_DIR} staged)
  target_include_directories(corvane_${name} PUBLIC ${staged})
  foreach(dependency IN LISTS CORVANE_USES_${name})
    target_link_libraries(corvane_${name} PUBLIC corvane_${dependency})
  endforeach()
endfunction()
