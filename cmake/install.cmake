# SPDX-License-Identifier: MIT
# Installing the game the way a desktop expects it, and packaging it as a .deb.

# Games go to games/ (Debian's /usr/games); -DCMAKE_INSTALL_BINDIR=bin overrides it.
set(CMAKE_INSTALL_BINDIR games CACHE PATH "User executables (games)")
include(GNUInstallDirs)

find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(gen ${CMAKE_BINARY_DIR}/install-files)
file(MAKE_DIRECTORY ${gen})

# Man page and changelog with the version filled in, compressed without a time stamp so that
# a rebuild gives the same bytes.
configure_file(${CMAKE_SOURCE_DIR}/data/zentrel.6 ${gen}/zentrel.6 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/changelog.in ${gen}/changelog @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/zentrel.metainfo.xml ${gen}/zentrel.metainfo.xml @ONLY)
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
add_custom_target(zentrel_install_files ALL DEPENDS ${gzipped} ${icons})

install(TARGETS zentrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/zentrel.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${gen}/zentrel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${gen}/zentrel.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_SOURCE_DIR}/data/copyright ${CMAKE_SOURCE_DIR}/NOTICE ${gen}/changelog.gz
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
include(CPack)
