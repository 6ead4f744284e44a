# The real program's window front end on a private X server: only where
# xvfb-run exists and the program is built.
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN AND TARGET zelvatro AND TARGET zelvatro_testrun)
  add_executable(xvfb_tests xvfb_test.cpp)
  target_link_libraries(xvfb_tests PRIVATE zelvatro_testrun GTest::gtest_main)
  target_compile_definitions(xvfb_tests PRIVATE XVFB_RUN="${XVFB_RUN}" ZELVATRO_EXE="$<TARGET_FILE:zelvatro>")
  add_dependencies(xvfb_tests zelvatro)
  gtest_discover_tests(xvfb_tests)
endif()

# The same on a real sound server of its own (a private PulseAudio daemon,
# and PipeWire): run alone, since it measures how soon changes are heard.
if(XVFB_RUN AND TARGET zelvatro AND TARGET zelvatro_testrun)
  add_executable(pulse_tests pulse_test.cpp)
  target_link_libraries(pulse_tests PRIVATE zelvatro_testrun GTest::gtest_main)
  target_compile_definitions(pulse_tests PRIVATE XVFB_RUN="${XVFB_RUN}" ZELVATRO_EXE="$<TARGET_FILE:zelvatro>")
  add_dependencies(pulse_tests zelvatro)
  gtest_discover_tests(pulse_tests NO_PRETTY_VALUES PROPERTIES RUN_SERIAL TRUE)
endif()
