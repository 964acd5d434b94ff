# The application manifest of the Windows programs, as their resource 1 of type 24 (RT_MANIFEST):
# the execution level they ask for, and the Windows versions they were made for (7 to 11), so
# that the system gives them its own behaviour rather than an older one's. No dependency on the
# themed common controls: the launcher's controls keep their classic look (its progress bar
# shows its own colours).
#
#   zorv_windows_manifest(<target>)   gives <target> the manifest (once, however often called;
#                                     from any folder)
enable_language(RC)

set(ZORV_WINDOWS_EXECUTION_LEVEL asInvoker CACHE STRING
    "Execution level the Windows programs ask for: asInvoker (the user's own rights; the game folder is the user's) or requireAdministrator")
set_property(CACHE ZORV_WINDOWS_EXECUTION_LEVEL PROPERTY STRINGS asInvoker requireAdministrator)
if(NOT ZORV_WINDOWS_EXECUTION_LEVEL MATCHES "^(asInvoker|requireAdministrator)$")
    message(FATAL_ERROR "ZORV_WINDOWS_EXECUTION_LEVEL: asInvoker or requireAdministrator, not '${ZORV_WINDOWS_EXECUTION_LEVEL}'")
endif()

set(ZORV_WINDOWS_MANIFEST_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/windows_manifest.xml.in)

function(zorv_windows_manifest target)
    get_target_property(given ${target} ZORV_WINDOWS_MANIFEST)
    if(given)
        return()  # one manifest a program: a second call changes nothing
    endif()
    set_target_properties(${target} PROPERTIES ZORV_WINDOWS_MANIFEST ON)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_manifest)
    set(ZORV_MANIFEST_LEVEL ${ZORV_WINDOWS_EXECUTION_LEVEL})
    configure_file(${ZORV_WINDOWS_MANIFEST_TEMPLATE} ${dir}/app.manifest @ONLY)
    # windres finds the file the script names in the script's own folder.
    file(CONFIGURE OUTPUT ${dir}/manifest.rc CONTENT "1 24 \"app.manifest\"\n")
    set_source_files_properties(${dir}/manifest.rc TARGET_DIRECTORY ${target} PROPERTIES
        OBJECT_DEPENDS ${dir}/app.manifest)
    target_sources(${target} PRIVATE ${dir}/manifest.rc)
endfunction()
