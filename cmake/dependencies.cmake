# Every library the client links, gathered into one interface target.
find_package(PkgConfig REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3 REQUIRED)

pkg_check_modules(ORVANE_PKG REQUIRED IMPORTED_TARGET
  sdl2 SDL2_net SDL2_image SDL2_ttf openal vorbisfile vorbis ogg
  libxml-2.0 openssl zlib libpng minizip liblzma glu)

find_library(CAL3D_LIBRARY cal3d REQUIRED)
find_path(CAL3D_INCLUDE_DIR cal3d/cal3d.h REQUIRED)

add_library(orvane_deps INTERFACE)
target_link_libraries(orvane_deps INTERFACE
  PkgConfig::ORVANE_PKG OpenGL::GL ${CAL3D_LIBRARY} nlohmann_json::nlohmann_json Threads::Threads)
target_include_directories(orvane_deps INTERFACE ${CAL3D_INCLUDE_DIR})
# cal3d's library carries no type information for its classes, so the sanitizer's check of
# dynamic types cannot be used on code that holds them.
if(ORVANE_SANITIZE OR ORVANE_FUZZ)
  target_compile_options(orvane_deps INTERFACE $<$<NOT:$<BOOL:$<TARGET_PROPERTY:ORVANE_BUILD_TOOL>>>:-fno-sanitize=vptr>)
endif()
