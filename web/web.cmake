# The browser build, included by the top CMakeLists.txt under Emscripten (scripts/web.sh runs it):
# the show's libraries over the browser backend, linked into show.js and show.wasm, the content
# bundled into show.data, and the page's own files, all in <build>/site.
set(SHOW_OPENMPT_WASM "${CMAKE_SOURCE_DIR}/build-web/cache/openmpt" CACHE PATH
    "libopenmpt built for WebAssembly (scripts/build-openmpt-wasm.sh)")
set(SHOW_WEB_CONTENT "${CMAKE_SOURCE_DIR}/build/content" CACHE PATH
    "the content directory a native build generated, bundled as the page's defaults")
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
# content directory (stills, traces) is bundled.
set(web_content_files
  KORVANE.MOD MIDAS.CFG fixtime.dat fonts.pcx tkv.256)
file(GLOB web_pictures RELATIVE ${SHOW_WEB_CONTENT} ${SHOW_WEB_CONTENT}/*.pcx)
list(APPEND web_content_files ${web_pictures})
list(REMOVE_DUPLICATES web_content_files)
set(web_preload)
set(web_content_paths)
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
target_link_libraries(show_web PRIVATE show setuprules)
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
add_custom_target(web_page ALL DEPENDS ${web_page_outputs})
add_dependencies(show_web web_page)
