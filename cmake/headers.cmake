# Headers are included by their path from the top of the tree
# ("platform/core/window.h"), but no target sees the whole tree: each folder's
# headers come through an include root of their own in the build tree that
# holds only that folder (a link to it), carried by the INTERFACE target
# NAME_headers that NAME links PUBLIC. A target so sees the headers of what it
# links and nothing else; a test double links NAME_headers alone to stand in
# for NAME.
#   zelvatro_headers(NAME FOLDER [DEPENDS TARGET...])
# DEPENDS names the headers the folder's own headers include. Without a
# target NAME (tests/, bench/) only NAME_headers is made.
function(zelvatro_headers name folder)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "DEPENDS")
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  add_library(${name}_headers INTERFACE)
  target_include_directories(${name}_headers INTERFACE ${root})
  if(arg_DEPENDS)
    target_link_libraries(${name}_headers INTERFACE ${arg_DEPENDS})
  endif()
  if(TARGET ${name})
    target_link_libraries(${name} PUBLIC ${name}_headers)
  endif()
endfunction()
