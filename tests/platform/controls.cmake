# The controls, dialogs and shell on the headless platform.
add_executable(platform_controls_tests controls_test.cpp dialog_test.cpp shell_test.cpp)
target_link_libraries(platform_controls_tests PRIVATE platform GTest::gtest_main)
gtest_discover_tests(platform_controls_tests)

# The gallery: one of each control, a message box, a dialog and a menu bar on
# the front end, run by scripts for its screenshots: headless, and in the
# window front end on a private X server where xvfb-run exists.
if(TARGET frontend_sdl AND TARGET zelvatro_testrun)
  add_executable(gallery_demo gallery_demo.cpp)
  target_link_libraries(gallery_demo PRIVATE frontend_sdl platform)
  add_executable(gallery_tests gallery_test.cpp)
  target_link_libraries(gallery_tests PRIVATE zelvatro_testrun GTest::gtest_main)
  target_compile_definitions(gallery_tests PRIVATE GALLERY_EXE="$<TARGET_FILE:gallery_demo>")
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    target_compile_definitions(gallery_tests PRIVATE XVFB_RUN="${XVFB_RUN}")
  endif()
  add_dependencies(gallery_tests gallery_demo)
  gtest_discover_tests(gallery_tests)
endif()
