# Wave device tests: the virtual back end, the files, and SDL2 under its dummy driver.
pkg_check_modules(ZV_WAVE_TEST_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
add_executable(wave_tests
  ${CMAKE_CURRENT_LIST_DIR}/wave_virtual_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_sdl_test.cpp
)
target_link_libraries(wave_tests PRIVATE platform PkgConfig::ZV_WAVE_TEST_SNDFILE GTest::gtest_main)
gtest_discover_tests(wave_tests PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
