# The web build (emscripten, no ports): the libraries the native build finds
# on the system are made here from what Debian ships as sources or headers,
# and each unit suite runs as one test under node.

# Header-only JSON: a copy of its headers, since the sysroot must not see
# the system's include folder.
set(ZV_WASM_INCLUDE ${CMAKE_BINARY_DIR}/wasm_include)
file(COPY /usr/include/nlohmann DESTINATION ${ZV_WASM_INCLUDE})
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${ZV_WASM_INCLUDE})
# Natively the headers are on the default path, so some libraries use them unnamed.
include_directories(SYSTEM ${ZV_WASM_INCLUDE})
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/wasm)

# WebAssembly SIMD, which every current engine runs (Chromium 91, Firefox 89,
# Safari 16.4): the sine path and the block loops vectorise. Lanes take the
# same IEEE steps as scalar code, so the samples stay those of the native build.
# OFF builds for older engines (the project ships no such build).
option(ZELVATRO_WASM_SIMD "Web build with WebAssembly SIMD" ON)
if(ZELVATRO_WASM_SIMD)
  add_compile_options(-msimd128)
endif()

# Debian's emscripten finds its node modules (acorn, for -O1 and up links)
# only there; set for every link, so a bare cmake --build works too.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# Executables run under node with the host's files (scripts, screenshots,
# recordings); the browser front end links its own executable without this.
set(ZV_WASM_NODE_LINK -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)

if(ZELVATRO_TESTS)
  # GoogleTest from Debian's source package (googletest).
  set(gtest_dir /usr/src/googletest/googletest)
  if(NOT EXISTS ${gtest_dir}/src/gtest-all.cc)
    message(FATAL_ERROR "GoogleTest sources missing: install the Debian package googletest (scripts/setup.sh)")
  endif()
  add_library(zv_gtest STATIC ${gtest_dir}/src/gtest-all.cc)
  target_include_directories(zv_gtest SYSTEM PUBLIC ${gtest_dir}/include PRIVATE ${gtest_dir})
  target_compile_options(zv_gtest PRIVATE -w)
  add_library(zv_gtest_main STATIC ${gtest_dir}/src/gtest_main.cc)
  target_link_libraries(zv_gtest_main PUBLIC zv_gtest)
  target_compile_options(zv_gtest_main PRIVATE -w)
  add_library(GTest::gtest ALIAS zv_gtest)
  add_library(GTest::gtest_main ALIAS zv_gtest_main)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZELVATRO_NODE};--no-experimental-fetch)

  # Every unit suite is one test, run whole by node. Cases that start threads
  # (the web build has none) are left out with ZV_WASM_EXCLUDE_<target>, a
  # GoogleTest negative filter such as "Suite.Case:Other.*".
  function(gtest_discover_tests target)
    target_link_options(${target} PRIVATE ${ZV_WASM_NODE_LINK})
    set(args)
    if(ZV_WASM_EXCLUDE_${target})
      set(args --gtest_filter=-${ZV_WASM_EXCLUDE_${target}})
    endif()
    add_test(NAME wasm.${target} COMMAND ${target} ${args})
    set_tests_properties(wasm.${target} PROPERTIES LABELS wasm)
  endfunction()
endif()
