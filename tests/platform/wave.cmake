# Wave device tests: the virtual back end and the files (the SDL2 back end's
# are in tests/frontends/).
pkg_check_modules(ZV_WAVE_TEST_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
add_executable(wave_tests
  ${CMAKE_CURRENT_LIST_DIR}/wave_virtual_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav_write_test.cpp
)
target_link_libraries(wave_tests PRIVATE platform PkgConfig::ZV_WAVE_TEST_SNDFILE GTest::gtest_main)
gtest_discover_tests(wave_tests)
