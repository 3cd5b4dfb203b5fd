# Formats, or checks the format of, every C++ source and header of the folders below against .clang-format.
# Run by the "format" and "format-check" targets (CMakeLists.txt), so the files are listed when the target runs:
#   cmake -DCLANG_FORMAT=<program> -DSOURCE_DIR=<repository> -DMODE=fix|check -P SourceFormat.cmake
# "check" changes nothing and fails, naming the files, when one differs.

foreach(variable CLANG_FORMAT SOURCE_DIR MODE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "SourceFormat.cmake needs -D${variable}=...")
    endif()
endforeach()
if(NOT CLANG_FORMAT)
    message(FATAL_ERROR "clang-format-14 was not found when the build was configured; install the Debian package "
                        "clang-format-14 (scripts/test does) and configure again")
endif()

set(patterns)
foreach(folder src tests tools bench fuzz)
    list(APPEND patterns "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
endforeach()
file(GLOB_RECURSE files LIST_DIRECTORIES false ${patterns})
list(SORT files)

if(MODE STREQUAL "fix")
    execute_process(COMMAND "${CLANG_FORMAT}" -i --style=file ${files} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "clang-format failed (${status})")
    endif()
elseif(MODE STREQUAL "check")
    # One file at a time would take a process each; --dry-run names every file that differs, with its lines.
    execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror --ferror-limit=1 --style=file ${files}
                    RESULT_VARIABLE status ERROR_VARIABLE report)
    if(NOT status EQUAL 0)
        string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error: code should be clang-formatted" lines "${report}")
        set(differing)
        foreach(line IN LISTS lines)
            string(REGEX REPLACE ":[0-9]+:[0-9]+: error: code should be clang-formatted$" "" file "${line}")
            file(RELATIVE_PATH file "${SOURCE_DIR}" "${file}")
            list(APPEND differing "${file}")
        endforeach()
        list(REMOVE_DUPLICATES differing)
        if(NOT differing)
            message(FATAL_ERROR "clang-format failed (${status}):\n${report}")
        endif()
        list(LENGTH differing count)
        list(JOIN differing "\n  " shown)
        message(FATAL_ERROR "${count} file(s) differ from .clang-format:\n  ${shown}\n"
                            "Reformat them with: cmake --build <build dir> --target format")
    endif()
    list(LENGTH files count)
    message(STATUS "${count} files follow .clang-format")
else()
    message(FATAL_ERROR "MODE must be fix or check, not '${MODE}'")
endif()
