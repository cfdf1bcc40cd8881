# SPDX-License-Identifier: MIT
# The browser build: zentrel.js, .wasm and .data, and site/, the folder a host serves (our page
# as index.html, the manifest, the service worker, icons, precompressed copies). The same
# zentrel.js runs under node for the headless tests.

find_program(PYFTSUBSET pyftsubset)
find_program(PYTHON3 python3)
find_program(NODE node)
if(NOT PYFTSUBSET OR NOT PYTHON3 OR NOT NODE)
  message(FATAL_ERROR "The web build needs pyftsubset (fonttools), python3 and node (scripts/web)")
endif()

# The fonts go out cut to what the game can show (and the languages to come): a tenth of
# their size. Outlines, metrics and kerning pairs are kept as they are, so text draws the same.
set(font_dir ${CMAKE_BINARY_DIR}/fonts)
set(text_glyphs ${font_dir}/text.txt)
set(icon_glyphs ${font_dir}/icons.txt)
file(GLOB_RECURSE glyph_sources CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/game/*.cpp ${CMAKE_SOURCE_DIR}/game/*.h
  ${CMAKE_SOURCE_DIR}/engine/*.cpp ${CMAKE_SOURCE_DIR}/engine/*.h
  ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/app/*.h ${CMAKE_SOURCE_DIR}/po/*.po)
add_custom_command(OUTPUT ${text_glyphs} ${icon_glyphs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${font_dir}
  COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/web/glyphs.py ${text_glyphs} ${icon_glyphs}
          ${CMAKE_SOURCE_DIR}/game ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR}/app
          ${CMAKE_SOURCE_DIR}/po
  DEPENDS ${CMAKE_SOURCE_DIR}/web/glyphs.py ${glyph_sources}
  COMMENT "Listing the characters the game draws")

set(web_fonts
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf)
set(preload "")
set(subset_fonts "")
foreach(font IN LISTS web_fonts)
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "The web build packs ${font}; install the font packages (scripts/web)")
  endif()
  get_filename_component(name ${font} NAME)
  set(cut ${font_dir}/${name})
  if(name MATCHES "^MaterialIcons")
    # Drawn by codepoint: the ligatures that spell icon names are of no use.
    set(glyphs ${icon_glyphs})
    set(layout --layout-features=)
  else()
    set(glyphs ${text_glyphs})
    set(layout --legacy-kern)
  endif()
  add_custom_command(OUTPUT ${cut}
    COMMAND ${PYFTSUBSET} ${font} --unicodes-file=${glyphs} ${layout} --no-hinting
            --notdef-outline --output-file=${cut}
    DEPENDS ${font} ${glyphs}
    COMMENT "Cutting ${name} to the game's characters")
  list(APPEND subset_fonts ${cut})
  # The game finds its fonts where the desktop has them.
  list(APPEND preload "SHELL:--preload-file ${cut}@${font}")
endforeach()
add_custom_target(web_fonts DEPENDS ${subset_fonts})
add_dependencies(zentrel web_fonts)

target_link_options(zentrel PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sFORCE_FILESYSTEM=1 -lidbfs.js -lnodefs.js
  -sENVIRONMENT=web,node
  --js-library ${CMAKE_SOURCE_DIR}/web/library.js
  -sEXPORTED_RUNTIME_METHODS=FS,ENV,ccall,addRunDependency,removeRunDependency
  -sEXPORTED_FUNCTIONS=_main,_zentrel_back,_zentrel_state,_zentrel_click_point,_zentrel_next_drop,_zentrel_rect_of,_zentrel_http_done,_malloc,_free
  --pre-js ${CMAKE_SOURCE_DIR}/web/pre.js
  ${preload})
set_target_properties(zentrel PROPERTIES SUFFIX ".js"
  LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/pre.js;${CMAKE_SOURCE_DIR}/web/library.js;${subset_fonts}")

# What a host serves, and nothing of the build tree. Our own page: the toolchain's generated
# one fails to minify at -O2 here and is not ours anyway.
set(site_sources ${CMAKE_SOURCE_DIR}/web/site.py ${CMAKE_SOURCE_DIR}/web/zentrel.html
                 ${CMAKE_SOURCE_DIR}/web/sw.js)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site/index.html
  COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/web/site.py ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}/web
          ${CMAKE_BINARY_DIR}/site
  DEPENDS zentrel ${site_sources}
  COMMENT "Assembling site/, the folder a web host serves")
add_custom_target(web_site ALL DEPENDS ${CMAKE_BINARY_DIR}/site/index.html)
