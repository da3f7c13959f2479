# Where `cmake --install` puts Velmora, and the two Debian packages CPack builds from that:
#   velmora       (component "cli"):  the command line, its manual page; runs without Qt or X
#   velmora-door  (component "door"): the door, its pictures, desktop entry, icons, metadata
include(GNUInstallDirs)

set(VELMORA_DIST_DIR ${PROJECT_SOURCE_DIR}/dist/linux)
set(VELMORA_APP_ID io.velmora.Velmora)

install(TARGETS velmora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT cli)
# The SFTP client, loaded by both programs when an SFTP account is used: with the command line,
# which the door's package depends on.
install(TARGETS velmora-sftp LIBRARY DESTINATION lib/velmora/modules COMPONENT cli)
if(TARGET velmora-door)
  install(TARGETS velmora-door RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT door)
  # A private module, not a library for others: in a folder of its own beside bin/, where the door
  # looks, and out of the linker's folders (no ldconfig calls in the package).
  install(TARGETS velmora-sound LIBRARY DESTINATION lib/velmora/modules COMPONENT door)
endif()

# The manual page, with the version filled in, gzipped without a time stamp (reproducible).
set(_man ${PROJECT_BINARY_DIR}/dist/velmora.1)
configure_file(${VELMORA_DIST_DIR}/velmora.1 ${_man} @ONLY)
add_custom_command(OUTPUT ${_man}.gz
  COMMAND gzip -9 -n -c ${_man} > ${_man}.gz
  DEPENDS ${_man} VERBATIM)
# The same page in Japanese, where `man -L ja velmora` looks (UTF-8, as man-db reads it).
set(_man_ja ${PROJECT_BINARY_DIR}/dist/ja/velmora.1)
configure_file(${VELMORA_DIST_DIR}/ja/velmora.1 ${_man_ja} @ONLY)
add_custom_command(OUTPUT ${_man_ja}.gz
  COMMAND gzip -9 -n -c ${_man_ja} > ${_man_ja}.gz
  DEPENDS ${_man_ja} VERBATIM)
# The door's page points at the one page that describes both programs.
file(WRITE ${PROJECT_BINARY_DIR}/dist/velmora-door.1 ".so man1/velmora.1\n")
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/dist/velmora-door.1.gz
  COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/dist/velmora-door.1 > ${PROJECT_BINARY_DIR}/dist/velmora-door.1.gz
  DEPENDS ${PROJECT_BINARY_DIR}/dist/velmora-door.1 VERBATIM)
# Debian's changelog, gzipped the same way.
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/dist/changelog.gz
  COMMAND gzip -9 -n -c ${VELMORA_DIST_DIR}/changelog > ${PROJECT_BINARY_DIR}/dist/changelog.gz
  DEPENDS ${VELMORA_DIST_DIR}/changelog VERBATIM)
add_custom_target(velmora_dist_files ALL DEPENDS
  ${_man}.gz ${_man_ja}.gz ${PROJECT_BINARY_DIR}/dist/velmora-door.1.gz ${PROJECT_BINARY_DIR}/dist/changelog.gz)

install(FILES ${_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)
install(FILES ${_man_ja}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ja/man1 COMPONENT cli)

# Each package carries its own copyright and changelog, as Debian asks.
foreach(_component_package cli:velmora door:velmora-door)
  string(REPLACE ":" ";" _pair ${_component_package})
  list(GET _pair 0 _component)
  list(GET _pair 1 _package)
  install(FILES ${VELMORA_DIST_DIR}/copyright ${PROJECT_BINARY_DIR}/dist/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_package} COMPONENT ${_component})
endforeach()

# The door's pictures, from wherever the door's sources keep them.
set(_pictures_dir "")
foreach(_candidate gui/door/resources gui/resources app/gui/resources)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${_candidate}/normal.bmp)
    set(_pictures_dir ${PROJECT_SOURCE_DIR}/${_candidate})
    break()
  endif()
endforeach()
if(NOT _pictures_dir)
  message(FATAL_ERROR "the door pictures normal.bmp and open.bmp were not found in the sources")
endif()
install(FILES ${_pictures_dir}/normal.bmp ${_pictures_dir}/open.bmp
  DESTINATION ${CMAKE_INSTALL_DATADIR}/velmora COMPONENT door)

install(FILES ${PROJECT_BINARY_DIR}/dist/velmora-door.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT door)
install(FILES ${VELMORA_DIST_DIR}/velmora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT door)
install(FILES ${VELMORA_DIST_DIR}/velmora-door.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME velmora-door COMPONENT door)
install(FILES ${VELMORA_DIST_DIR}/${VELMORA_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT door)
foreach(_size 48 256)
  install(FILES ${VELMORA_DIST_DIR}/icons/velmora-${_size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps RENAME velmora.png COMPONENT door)
endforeach()
install(FILES ${VELMORA_DIST_DIR}/icons/velmora.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT door)

# --- Debian packages -----------------------------------------------------------------------
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE _deb_arch
  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT _deb_arch)
  set(_deb_arch amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "The Velmora developers <dev@velmora.io>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The packages land in the build folder itself.
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL cli door)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Velmora developers <dev@velmora.io>")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${_deb_arch})
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the libraries the binaries link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_DEBIAN_CLI_PACKAGE_NAME velmora)
set(CPACK_DEBIAN_CLI_FILE_NAME velmora_${PROJECT_VERSION}_${_deb_arch}.deb)
set(CPACK_DEBIAN_CLI_DESCRIPTION "publish files to a web server by FTP (command line)
Velmora publishes files to a web server by FTP or by FTP with explicit
TLS and prints one public address per file. This package holds the
command line: velmora account manages the server accounts, velmora
upload publishes files and velmora FILE... hands files to the running
door. It needs no display.")

set(CPACK_DEBIAN_DOOR_PACKAGE_NAME velmora-door)
set(CPACK_DEBIAN_DOOR_FILE_NAME velmora-door_${PROJECT_VERSION}_${_deb_arch}.deb)
set(CPACK_DEBIAN_DOOR_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_DOOR_PACKAGE_DEPENDS "velmora (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DOOR_DESCRIPTION "publish files to a web server by dropping them on a door
Velmora's door is a 40 x 40 picture that stays above every window.
Files dropped on it are published to the web server by FTP or by FTP
with explicit TLS; a sound plays and one public address per file is
put on the clipboard. Its user interface is Japanese.")

include(CPack)
