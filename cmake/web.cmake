# SPDX-License-Identifier: MIT
# The browser build: zentrel.js, .wasm and .data beside our own page, zentrel.html. The same
# files run under node for the headless tests.

set(web_fonts
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
set(preload "")
foreach(font IN LISTS web_fonts)
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "The web build packs ${font}; install the font packages (scripts/web)")
  endif()
  # The game finds its fonts where the desktop has them.
  list(APPEND preload "SHELL:--preload-file ${font}@${font}")
endforeach()

target_link_options(zentrel PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sFORCE_FILESYSTEM=1 -lidbfs.js -lnodefs.js
  -sENVIRONMENT=web,node
  --js-library ${CMAKE_SOURCE_DIR}/web/library.js
  -sEXPORTED_RUNTIME_METHODS=FS,ENV,ccall,addRunDependency,removeRunDependency
  -sEXPORTED_FUNCTIONS=_main,_zentrel_back,_zentrel_state,_zentrel_click_point,_zentrel_next_drop,_zentrel_http_done,_malloc,_free
  --pre-js ${CMAKE_SOURCE_DIR}/web/pre.js
  ${preload})
set_target_properties(zentrel PROPERTIES SUFFIX ".js"
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/pre.js;${CMAKE_SOURCE_DIR}/web/library.js")

# Our own page: the toolchain's generated one fails to minify at -O2 here and is not ours anyway.
configure_file(${CMAKE_SOURCE_DIR}/web/zentrel.html ${CMAKE_BINARY_DIR}/zentrel.html COPYONLY)
