# Run by "cmake --install" (and so by cpack) on Windows, after wColvarin.exe is installed: copies beside it the DLLs
# it loads from vcpkg's tree, then lets windeployqt add Qt's plugins (the platform plugin above all).
set(bin "${CMAKE_INSTALL_PREFIX}/bin")
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES "${bin}/${WCOLVARIN_EXE}"
    DIRECTORIES ${WCOLVARIN_DLL_DIRS}
    RESOLVED_DEPENDENCIES_VAR dlls
    UNRESOLVED_DEPENDENCIES_VAR missing
    PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
    POST_EXCLUDE_REGEXES "[/\\\\][Ss][Yy][Ss][Tt][Ee][Mm]32[/\\\\]")
if(missing)
    message(FATAL_ERROR "DLLs of ${WCOLVARIN_EXE} not found in ${WCOLVARIN_DLL_DIRS}: ${missing}")
endif()
file(INSTALL ${dlls} DESTINATION "${bin}")
execute_process(COMMAND "${WCOLVARIN_WINDEPLOYQT}" --no-translations --no-system-d3d-compiler --no-opengl-sw
                        --no-compiler-runtime "${bin}/${WCOLVARIN_EXE}"
                COMMAND_ERROR_IS_FATAL ANY)
