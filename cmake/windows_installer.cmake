# The Windows installer, build-windows/zorv-launcher-setup.exe (target zorv-launcher-setup), made
# by Debian's makensis from packaging/windows/zorv-launcher.nsi with the programs this build
# makes: zorv-update.exe, and zorv-launcher.exe when the build has it.
set(ZORV_PUBLISHER_NAME "ZORV" CACHE STRING
    "Publisher's name the Windows installer gives the system's list of programs")
find_program(ZORV_MAKENSIS makensis)
if(NOT ZORV_MAKENSIS)
    message(STATUS "no makensis (Debian's nsis): no Windows installer")
    return()
endif()

set(setup ${PROJECT_BINARY_DIR}/zorv-launcher-setup.exe)
set(script ${PROJECT_SOURCE_DIR}/packaging/windows/zorv-launcher.nsi)
set(programs zorv-update)
set(defines -DUPDATE_EXE=$<TARGET_FILE:zorv-update>)
if(TARGET zorv-launcher)
    list(APPEND programs zorv-launcher)
    list(APPEND defines -DLAUNCHER_EXE=$<TARGET_FILE:zorv-launcher>)
endif()
add_custom_command(OUTPUT ${setup}
    COMMAND ${ZORV_MAKENSIS} -INPUTCHARSET UTF8 -V2 -WX
        -DVERSION=${PROJECT_VERSION}
        -DVERSION_QUAD=${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.0.0
        "-DPUBLISHER=${ZORV_PUBLISHER_NAME}" -DOUTFILE=${setup} ${defines} ${script}
    DEPENDS ${script} ${programs}
    COMMENT "Making the Windows installer zorv-launcher-setup.exe"
    VERBATIM)
add_custom_target(zorv-launcher-setup ALL DEPENDS ${setup})
