# Wave device tests: the virtual back end, the files, and SDL2 under its dummy driver.
pkg_check_modules(ZV_WAVE_TEST_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
add_executable(wave_tests
  ${CMAKE_CURRENT_LIST_DIR}/wave_virtual_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_files_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wave_sdl_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav_write_test.cpp
)
target_link_libraries(wave_tests PRIVATE frontend_sdl PkgConfig::ZV_WAVE_TEST_SNDFILE GTest::gtest_main)
gtest_discover_tests(wave_tests PROPERTIES ENVIRONMENT "SDL_AUDIODRIVER=dummy")
# A machine without a capture device: the disk driver's capture file is missing,
# so the input falls back to silence.
add_test(NAME wave_sdl_without_capture_device
  COMMAND wave_tests --gtest_filter=SdlWave.PlaysTheLoopHoldsItWhenPausedAndRecordsWhatPlayed)
set_tests_properties(wave_sdl_without_capture_device PROPERTIES
  ENVIRONMENT "SDL_AUDIODRIVER=disk;SDL_DISKAUDIOFILE=${CMAKE_CURRENT_BINARY_DIR}/wave_disk_out.raw;SDL_DISKAUDIOFILEIN=${CMAKE_CURRENT_BINARY_DIR}/no-such-capture.raw"
  PASS_REGULAR_EXPRESSION "the Microphone records silence.*\\[  PASSED  \\] 1 test")
