# The single-instance registry of the window front end.
target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/instance.cpp)
