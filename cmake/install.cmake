# SPDX-License-Identifier: MIT
# Installing the game the way a desktop expects it, and packaging it as a .deb.

# Games go to games/ (Debian's /usr/games); -DCMAKE_INSTALL_BINDIR=bin overrides it.
set(CMAKE_INSTALL_BINDIR games CACHE PATH "User executables (games)")
include(GNUInstallDirs)

find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(gen ${CMAKE_BINARY_DIR}/install-files)
file(MAKE_DIRECTORY ${gen})

# The release date as a Debian changelog writes it (RFC 5322, at noon UTC): the days since
# 1970 by the civil calendar, then formatted by string(TIMESTAMP), which takes its time from
# SOURCE_DATE_EPOCH when that is set.
if(NOT ZENTREL_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
  message(FATAL_ERROR "ZENTREL_RELEASE_DATE must be YYYY-MM-DD, not \"${ZENTREL_RELEASE_DATE}\"")
endif()
math(EXPR y "${CMAKE_MATCH_1}")
math(EXPR m "1${CMAKE_MATCH_2} - 100")
math(EXPR d "1${CMAKE_MATCH_3} - 100")
if(m LESS_EQUAL 2)
  math(EXPR y "${y} - 1")
endif()
math(EXPR era "${y} / 400")
math(EXPR yoe "${y} - ${era} * 400")
math(EXPR mp "(${m} + 9) % 12")
math(EXPR doy "(153 * ${mp} + 2) / 5 + ${d} - 1")
math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
math(EXPR release_epoch "(${era} * 146097 + ${doe} - 719468) * 86400 + 43200")
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${release_epoch})
string(TIMESTAMP ZENTREL_RELEASE_DATE_RFC "%a, %d %b %Y %H:%M:%S +0000" UTC)
string(TIMESTAMP release_check "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
if(NOT release_check STREQUAL ZENTREL_RELEASE_DATE)
  message(FATAL_ERROR "ZENTREL_RELEASE_DATE ${ZENTREL_RELEASE_DATE} is not a day of the calendar")
endif()

# debian/changelog is the package's changelog for both packagings; its latest entry must be this
# version, signed on its release day, or the two packages would tell different releases.
file(STRINGS ${CMAKE_SOURCE_DIR}/debian/changelog changelog_lines)
list(GET changelog_lines 0 changelog_head)
list(FILTER changelog_lines INCLUDE REGEX "^ -- ")
list(GET changelog_lines 0 changelog_sign)
string(REGEX REPLACE "^zentrel \\(([^)]*)\\) .*" "\\1" changelog_version "${changelog_head}")
string(REGEX REPLACE ".*>  " "" changelog_date "${changelog_sign}")
if(NOT changelog_version STREQUAL PROJECT_VERSION OR NOT changelog_date STREQUAL ZENTREL_RELEASE_DATE_RFC)
  message(FATAL_ERROR "debian/changelog's latest entry must be version ${PROJECT_VERSION}, signed "
                      "${ZENTREL_RELEASE_DATE_RFC}: it says \"${changelog_head}\" and \"${changelog_sign}\"")
endif()
configure_file(${CMAKE_SOURCE_DIR}/debian/changelog ${gen}/changelog COPYONLY)

# Man page, changelog and metainfo with the version and its date filled in, the first two
# compressed without a time stamp so that a rebuild gives the same bytes.
configure_file(${CMAKE_SOURCE_DIR}/data/zentrel.6 ${gen}/zentrel.6 @ONLY)
set(metainfo games.zentrel.Zentrel.metainfo.xml)  # named after the component's id
configure_file(${CMAKE_SOURCE_DIR}/data/${metainfo} ${gen}/${metainfo}.in @ONLY)
# The desktop entry and the metainfo as installed: each language's texts from po/ beside the
# English.
add_custom_command(OUTPUT ${gen}/${metainfo}
  COMMAND ${MSGFMT} --xml --template ${gen}/${metainfo}.in -d ${CMAKE_SOURCE_DIR}/po
          -o ${gen}/${metainfo}
  DEPENDS ${gen}/${metainfo}.in ${CMAKE_SOURCE_DIR}/po/LINGUAS ${ZENTREL_PO_FILES} VERBATIM)
add_custom_command(OUTPUT ${gen}/zentrel.desktop
  COMMAND ${MSGFMT} --desktop --template ${CMAKE_SOURCE_DIR}/data/zentrel.desktop
          -d ${CMAKE_SOURCE_DIR}/po -o ${gen}/zentrel.desktop
  DEPENDS ${CMAKE_SOURCE_DIR}/data/zentrel.desktop ${CMAKE_SOURCE_DIR}/po/LINGUAS
          ${ZENTREL_PO_FILES} VERBATIM)
foreach(doc zentrel.6 changelog)
  add_custom_command(OUTPUT ${gen}/${doc}.gz
    COMMAND ${GZIP_EXECUTABLE} -n -9 -c ${gen}/${doc} > ${gen}/${doc}.gz
    DEPENDS ${gen}/${doc} VERBATIM)
  list(APPEND gzipped ${gen}/${doc}.gz)
endforeach()

# The icons are drawn by the game itself.
set(ZENTREL_ICON_SIZES 16 22 24 32 48 64 128 256 512)
foreach(size IN LISTS ZENTREL_ICON_SIZES)
  set(png ${gen}/icons/${size}x${size}/zentrel.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${gen}/icons/${size}x${size}
    COMMAND $<TARGET_FILE:zentrel> --icon ${size} ${png}
    DEPENDS zentrel VERBATIM)
  list(APPEND icons ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(zentrel_install_files ALL DEPENDS ${gzipped} ${icons} ${gen}/${metainfo}
                                                  ${gen}/zentrel.desktop)

install(TARGETS zentrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${gen}/zentrel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${gen}/${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${gen}/zentrel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/debian/copyright ${CMAKE_SOURCE_DIR}/NOTICE ${gen}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME zentrel)
set(CPACK_PACKAGE_VENDOR "The Zentrel developers")
set(CPACK_PACKAGE_CONTACT "The Zentrel developers <hello@zentrel.games>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D block puzzle on a growing cube")
set(CPACK_PACKAGE_DESCRIPTION
    "Drag flat shapes onto the face of a cube that grows from 3x3x3 to 5x5x5; every\n\
full line along any axis clears and scores. A colour mode plays on coloured\n\
faces. Mouse, touch, keyboard and gamepad.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://zentrel.games")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The fonts are read and GL is loaded at run time, so no library dependency finds them; libgl1
# and libegl1 bring Mesa's drivers with them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-dejavu-core, fonts-material-design-icons-iconfont, libgl1, libegl1")
# Links open with xdg-open; without it each one is only copied to the clipboard.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# The same bytes from every packaging of a commit: the files' and archives' times are its time
# (cmake/cpack_epoch.cmake), unless SOURCE_DATE_EPOCH says otherwise.
set(ZENTREL_RELEASE_EPOCH ${release_epoch})
configure_file(${CMAKE_SOURCE_DIR}/cmake/cpack_epoch.cmake.in ${CMAKE_BINARY_DIR}/cpack_epoch.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack_epoch.cmake)
include(CPack)
