# The player's languages: po/LANG.po compiled by msgfmt into LANG.mo and built into the engine,
# for the desktop and the browser alike.
find_program(MSGFMT msgfmt REQUIRED)
file(STRINGS ${CMAKE_SOURCE_DIR}/po/LINGUAS ZENTREL_LANGS REGEX "^[a-zA-Z_]+$")
# Each language's own name, in the order of po/LINGUAS, for the LANGUAGE row.
set(ZENTREL_LANG_NAMES)
foreach(lang IN LISTS ZENTREL_LANGS)
  file(STRINGS ${CMAKE_SOURCE_DIR}/po/${lang}.po own ENCODING UTF-8 REGEX "^\"X-Language-Name: ")
  string(REGEX REPLACE "^\"X-Language-Name: (.*)\\\\n\"$" "\\1" own "${own}")
  list(APPEND ZENTREL_LANG_NAMES "${own}")
endforeach()
set(mo_dir ${CMAKE_BINARY_DIR}/locale)
set(mo_files)
set(ZENTREL_PO_FILES)
foreach(lang IN LISTS ZENTREL_LANGS)
  add_custom_command(OUTPUT ${mo_dir}/${lang}.mo
    COMMAND ${CMAKE_COMMAND} -E make_directory ${mo_dir}
    COMMAND ${MSGFMT} --check -o ${mo_dir}/${lang}.mo ${CMAKE_SOURCE_DIR}/po/${lang}.po
    DEPENDS ${CMAKE_SOURCE_DIR}/po/${lang}.po VERBATIM)
  list(APPEND mo_files ${mo_dir}/${lang}.mo)
  list(APPEND ZENTREL_PO_FILES ${CMAKE_SOURCE_DIR}/po/${lang}.po)
endforeach()
set(catalogs_cpp ${CMAKE_BINARY_DIR}/generated/catalogs.cpp)
set(lang_list ${CMAKE_BINARY_DIR}/generated/languages.txt)
set(lines "")
foreach(lang name IN ZIP_LISTS ZENTREL_LANGS ZENTREL_LANG_NAMES)
  string(APPEND lines "${lang}=${name}\n")
endforeach()
file(WRITE ${lang_list}.tmp "${lines}")
configure_file(${lang_list}.tmp ${lang_list} COPYONLY)
add_custom_command(OUTPUT ${catalogs_cpp}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} -DLIST=${lang_list} -DMO_DIR=${mo_dir}
          -DOUT=${catalogs_cpp} -P ${CMAKE_SOURCE_DIR}/cmake/embed_catalogs.cmake
  DEPENDS ${mo_files} ${lang_list} ${CMAKE_SOURCE_DIR}/cmake/embed_catalogs.cmake
  COMMENT "Building the catalogs into the engine")
target_sources(zentrel_engine PRIVATE ${catalogs_cpp})

