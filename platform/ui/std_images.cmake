# The standard small toolbar images, converted from pixel text at build time
# by the same converter as the program's pictures.
set(std_images cut copy paste undo redo delete new_file open save print_preview properties help
    find replace print)
list(TRANSFORM std_images PREPEND ${CMAKE_CURRENT_LIST_DIR}/std_images/)
list(TRANSFORM std_images APPEND .px)
set(std_images_header ${CMAKE_CURRENT_BINARY_DIR}/std_images/std_images_pixels.h)
set(px_to_cpp ${CMAKE_SOURCE_DIR}/cmake/px_to_cpp.cmake)
add_custom_command(
  OUTPUT ${std_images_header}
  COMMAND ${CMAKE_COMMAND} -DOUT=${std_images_header} -P ${px_to_cpp} ${std_images}
  DEPENDS ${px_to_cpp} ${std_images}
  COMMENT "Converting the standard toolbar images"
  VERBATIM)
target_sources(platform_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/std_images.cpp ${std_images_header})
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/std_images.cpp PROPERTIES
  INCLUDE_DIRECTORIES ${CMAKE_CURRENT_BINARY_DIR}/std_images)
