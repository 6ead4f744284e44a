# The single-instance registry of the window front end.
target_sources(platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/instance.cpp)
find_package(Threads REQUIRED)
target_link_libraries(platform PUBLIC Threads::Threads)
