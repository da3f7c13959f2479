# The Windows installer: `cmake --build --preset windows --target package` writes
# velmora-setup-<version>.exe (NSIS) into the build folder. It holds velmora.exe, the door when
# it is built, and an uninstaller.
find_program(VELMORA_MAKENSIS makensis REQUIRED)

set(VELMORA_SETUP ${PROJECT_BINARY_DIR}/velmora-setup-${PROJECT_VERSION}.exe)
set(_nsi ${PROJECT_SOURCE_DIR}/dist/windows/velmora.nsi)
set(_staged ${PROJECT_BINARY_DIR}/dist/windows)

# The programs go in without their debugging information (the build keeps it).
set(_defines -DVERSION=${PROJECT_VERSION} -DOUTFILE=${VELMORA_SETUP} -DCLI=${_staged}/velmora.exe
             -DDOCS=${PROJECT_SOURCE_DIR}/dist/linux)
set(_strip COMMAND ${CMAKE_COMMAND} -E make_directory ${_staged}
           COMMAND ${CMAKE_STRIP} -o ${_staged}/velmora.exe $<TARGET_FILE:velmora>)
set(_programs velmora)
if(TARGET velmora-door)
  list(APPEND _defines -DDOOR=${_staged}/velmora-door.exe)
  list(APPEND _strip COMMAND ${CMAKE_STRIP} -o ${_staged}/velmora-door.exe $<TARGET_FILE:velmora-door>)
  list(APPEND _programs velmora-door)
endif()

add_custom_command(OUTPUT ${VELMORA_SETUP}
  ${_strip}
  COMMAND ${VELMORA_MAKENSIS} -V2 -NOCD ${_defines} ${_nsi}
  DEPENDS ${_nsi} ${_programs} ${PROJECT_SOURCE_DIR}/dist/linux/copyright
  COMMENT "Making the installer velmora-setup-${PROJECT_VERSION}.exe"
  VERBATIM)
add_custom_target(package DEPENDS ${VELMORA_SETUP})
