# The one way a test is registered, on Linux (the rooms' CMakeLists.txt) and on Windows (windows.cmake):
#
#   wcolvarin_add_test(<room> <name> [SOURCES <file>...] [LIBRARIES <target>...]
#                      [TEST <test> [COMMAND <argument>...]] [PROPERTIES <property> <value>...])
#
# With SOURCES, builds the executable <name> from them, linked to LIBRARIES. With TEST, one test "<room>.<test>" runs
# COMMAND (the executable <name> by default), so one executable can also run under another command or environment.
# Without TEST, the tests of a GoogleTest executable (linked to GTest::gtest_main) are found when ctest runs and named
# "<room>.<Suite>.<Case>"; any other executable is only built, for later calls to register. PROPERTIES are the CTest
# properties of every test registered.
include_guard(GLOBAL)
include(GoogleTest)

function(wcolvarin_add_test room name)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "TEST" "SOURCES;LIBRARIES;COMMAND;PROPERTIES")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "wcolvarin_add_test(${room} ${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    if(arg_SOURCES)
        add_executable(${name} ${arg_SOURCES})
        target_link_libraries(${name} PRIVATE wcolvarin_options ${arg_LIBRARIES})
    elseif(arg_LIBRARIES)
        message(FATAL_ERROR "wcolvarin_add_test(${room} ${name}): LIBRARIES without SOURCES")
    endif()

    if(arg_TEST)
        if(NOT arg_COMMAND)
            set(arg_COMMAND ${name})
        endif()
        add_test(NAME ${room}.${arg_TEST} COMMAND ${arg_COMMAND})
        if(arg_PROPERTIES)
            set_tests_properties(${room}.${arg_TEST} PROPERTIES ${arg_PROPERTIES})
        endif()
    elseif(arg_COMMAND)
        message(FATAL_ERROR "wcolvarin_add_test(${room} ${name}): COMMAND needs TEST")
    elseif("GTest::gtest_main" IN_LIST arg_LIBRARIES)
        # Found when ctest runs rather than at build time: a build never waits on a test binary starting.
        if(arg_PROPERTIES)
            gtest_discover_tests(${name} TEST_PREFIX ${room}. DISCOVERY_MODE PRE_TEST PROPERTIES ${arg_PROPERTIES})
        else()
            gtest_discover_tests(${name} TEST_PREFIX ${room}. DISCOVERY_MODE PRE_TEST)
        endif()
    endif()
endfunction()
