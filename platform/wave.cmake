# The wave devices: the API, its virtual and SDL2 back ends, the --record
# writer and the --mic reader.
find_package(Threads REQUIRED)
pkg_check_modules(ZV_WAVE_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(ZV_WAVE_SNDFILE REQUIRED IMPORTED_TARGET sndfile)
target_sources(platform PRIVATE
  wave.cpp
  wave_faults.cpp
  wave_mic.cpp
  wave_queue.cpp
  wave_record.cpp
  wave_sdl.cpp
  wave_sdl_input.cpp
  wave_virtual.cpp
)
target_link_libraries(platform PRIVATE PkgConfig::ZV_WAVE_SDL2 PkgConfig::ZV_WAVE_SNDFILE Threads::Threads)
