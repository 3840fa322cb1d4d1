# The browser build, included by the top CMakeLists.txt under Emscripten (scripts/web.sh runs it):
# the show's libraries over the browser backend, linked into show.js and show.wasm, the content
# bundled into show.data, and the page's own files, all in <build>/site.
set(SHOW_OPENMPT_WASM "${CMAKE_SOURCE_DIR}/build-web/cache/openmpt" CACHE PATH
    "libopenmpt built for WebAssembly (scripts/build-openmpt-wasm.sh)")
set(SHOW_WEB_CONTENT "${CMAKE_SOURCE_DIR}/build/content" CACHE PATH
    "the content directory a native build generated, bundled as the page's defaults")
set(SHOW_WEB_DEFAULTS "${CMAKE_SOURCE_DIR}/build-web/defaults" CACHE PATH
    "where the song generator wrote the default, all-automatic \"MIDAS.CFG\" (scripts/web.sh)")
set(SHOW_WEB_POSTER "${CMAKE_SOURCE_DIR}/build-web/poster/frame-00900.png" CACHE FILEPATH
    "the title frame as capture renders it, the start screen's poster (scripts/web.sh)")
foreach(made "${SHOW_WEB_DEFAULTS}/MIDAS.CFG" "${SHOW_WEB_POSTER}")
  if(NOT EXISTS "${made}")
    message(FATAL_ERROR "no ${made}: run scripts/web.sh")
  endif()
endforeach()
if(NOT EXISTS "${SHOW_OPENMPT_WASM}/lib/libopenmpt.a")
  message(FATAL_ERROR "no libopenmpt for WebAssembly in ${SHOW_OPENMPT_WASM}: run scripts/web.sh")
endif()

# The name the sound system links against natively, here the WebAssembly build of the library.
add_library(PkgConfig::OPENMPT INTERFACE IMPORTED)
set_target_properties(PkgConfig::OPENMPT PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${SHOW_OPENMPT_WASM}/include"
  INTERFACE_LINK_LIBRARIES "${SHOW_OPENMPT_WASM}/lib/libopenmpt.a")

set(CONTENT_DIR ${SHOW_WEB_CONTENT})
# Every library but the text-mode dialog's and capture's: the page has no setup program and
# starts no encoders.
set(web_libraries ${show_libraries})
list(REMOVE_ITEM web_libraries soundsetup capture)
foreach(library ${web_libraries})
  add_subdirectory(src/${library})
endforeach()

# The files of the show itself, as `show` finds them in its directory; nothing else of the
# content directory (stills, traces) is bundled. "MIDAS.CFG" is always the default one, every
# setting automatic, never what setup last wrote into the content directory.
set(web_content_files
  KORVANE.MOD fixtime.dat fonts.pcx tkv.256)
file(GLOB web_pictures RELATIVE ${SHOW_WEB_CONTENT} ${SHOW_WEB_CONTENT}/*.pcx)
list(APPEND web_content_files ${web_pictures})
list(REMOVE_DUPLICATES web_content_files)
set(web_preload "SHELL:--preload-file ${SHOW_WEB_DEFAULTS}/MIDAS.CFG@/show/MIDAS.CFG")
set(web_content_paths "${SHOW_WEB_DEFAULTS}/MIDAS.CFG")
foreach(name ${web_content_files})
  list(APPEND web_preload "SHELL:--preload-file ${SHOW_WEB_CONTENT}/${name}@/show/${name}")
  list(APPEND web_content_paths "${SHOW_WEB_CONTENT}/${name}")
endforeach()

# Emscripten's linker runs node scripts that need Debian's node modules (acorn), which a node of
# another origin does not look for: the link step is given NODE_PATH, as found now.
set(web_node_path "$ENV{NODE_PATH}")
if(web_node_path STREQUAL "")
  execute_process(COMMAND dpkg -L node-acorn OUTPUT_VARIABLE web_acorn_files ERROR_QUIET)
  string(REGEX MATCH "[^\n]*/nodejs\n" web_node_path "${web_acorn_files}")
  string(STRIP "${web_node_path}" web_node_path)
endif()

set(site ${CMAKE_BINARY_DIR}/site)
# setup_exports.cpp: the setup rules that the page's settings form asks for.
add_executable(show_web ${CMAKE_CURRENT_LIST_DIR}/app/main.cpp ${CMAKE_CURRENT_LIST_DIR}/app/setup_exports.cpp)
target_link_libraries(show_web PRIVATE show trace setuprules)
set_target_properties(show_web PROPERTIES OUTPUT_NAME show SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${site})
target_link_options(show_web PRIVATE
  -O2
  -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=65536
  # libopenmpt never waits: left uninstrumented, it stays smaller and mixes faster.
  "SHELL:-sASYNCIFY_REMOVE=[\"OpenMPT::*\",\"openmpt::*\",\"mpt::*\"]"
  -sMODULARIZE=1
  -sEXPORT_NAME=createShow
  -sENVIRONMENT=web
  -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432
  -sTOTAL_STACK=1048576
  -sDISABLE_EXCEPTION_CATCHING=0
  -sEXPORTED_RUNTIME_METHODS=FS,ccall
  ${web_preload})
set_property(TARGET show_web APPEND PROPERTY LINK_DEPENDS ${web_content_paths})
if(web_node_path)
  set_property(TARGET show_web PROPERTY RULE_LAUNCH_LINK
               "${CMAKE_COMMAND} -E env NODE_PATH=${web_node_path}")
endif()

# The page: HTML, style and scripts, copied as they are.
file(GLOB web_page_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/site/*)
set(web_page_outputs)
foreach(file ${web_page_files})
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${site}/${name}
                     COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${site}/${name}
                     DEPENDS ${file})
  list(APPEND web_page_outputs ${site}/${name})
endforeach()
add_custom_command(OUTPUT ${site}/poster.png
                   COMMAND ${CMAKE_COMMAND} -E copy_if_different ${SHOW_WEB_POSTER} ${site}/poster.png
                   DEPENDS ${SHOW_WEB_POSTER})
list(APPEND web_page_outputs ${site}/poster.png)
add_custom_target(web_page ALL DEPENDS ${web_page_outputs})
add_dependencies(show_web web_page)

# The sizes and SHA-256 digests of the two large files, which the page checks before it runs them.
add_custom_command(TARGET show_web POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -DSITE=${site} -P ${CMAKE_CURRENT_LIST_DIR}/files.cmake
                   VERBATIM)
