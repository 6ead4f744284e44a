# nlohmann_json for the web build: cmake/wasm.cmake made the target.
set(nlohmann_json_FOUND TRUE)
