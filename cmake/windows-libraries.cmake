# The Windows build's libraries: static archives from SHOW_WINDOWS_DEPS (built by
# scripts/build-windows.sh), under the same target names the native build gets from pkg-config.
# Each program is one .exe that needs no DLL beyond Windows's own.
if(NOT SHOW_WINDOWS_DEPS)
  message(FATAL_ERROR "The Windows build needs SHOW_WINDOWS_DEPS (run scripts/build-windows.sh)")
endif()
set(windows_deps_lib ${SHOW_WINDOWS_DEPS}/lib)
set(windows_deps_include ${SHOW_WINDOWS_DEPS}/include)

function(windows_static_library name archive include)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_link_libraries(${name} INTERFACE ${windows_deps_lib}/${archive} ${ARGN})
  target_include_directories(${name} INTERFACE ${include})
endfunction()

# The static archive, not the DLL's import library beside it.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
# SDL's main stays the program's own: the programs are console programs (-mconsole).
windows_static_library(PkgConfig::SDL2 libSDL2.a ${windows_deps_include}/SDL2
  m user32 gdi32 winmm imm32 ole32 oleaut32 version uuid advapi32 setupapi shell32 dinput8)
set_property(TARGET PkgConfig::SDL2 APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS SDL_MAIN_HANDLED)
windows_static_library(PkgConfig::OPENMPT libopenmpt.a ${windows_deps_include} ole32 rpcrt4)
windows_static_library(PkgConfig::PNG libpng16.a ${windows_deps_include} ZLIB::ZLIB)
windows_static_library(PkgConfig::DEFLATE libdeflate.a ${windows_deps_include})

# The GCC runtime and libstdc++ go into each program, not beside it as DLLs; no symbols.
add_link_options(-static -s)
