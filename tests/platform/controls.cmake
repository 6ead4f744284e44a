# The controls, dialogs and shell on the headless platform.
add_executable(platform_controls_tests controls_test.cpp dialog_test.cpp shell_test.cpp)
target_link_libraries(platform_controls_tests PRIVATE platform GTest::gtest_main)
gtest_discover_tests(platform_controls_tests)
