# The tests a Windows build runs (docs/windows.md). The courier simulator and the fault tests drive POSIX sockets and
# a cluster of their own, so they stay on Linux; what is left is named by its room, as on Linux, and labelled by what
# it needs:
#   unit      nothing: runs anywhere, and on the Windows CI runner
#   postgres  a PostgreSQL server with the ERP's databases, named by the WCOLVARIN_TEST_* variables
add_library(wcolvarin_testsupport STATIC support/TestDb.cpp support/TestDb.h)
target_include_directories(wcolvarin_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(wcolvarin_testsupport PUBLIC wcolvarin_core GTest::gtest)

function(wcolvarin_windows_gtest name room label)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE wcolvarin_testsupport GTest::gtest_main)
    gtest_discover_tests(${name} TEST_PREFIX ${room}. DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${label})
endfunction()

wcolvarin_windows_gtest(test_courier_units courier unit courier/SerializerTest.cpp courier/JsonReadTest.cpp
                        courier/RestUrlTest.cpp courier/RetryAfterTest.cpp courier/FanCostTest.cpp)
target_compile_definitions(test_courier_units PRIVATE COURIER_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/courier/golden")
wcolvarin_windows_gtest(test_pickup pickup unit pickup/PickupCoreTest.cpp)
target_compile_definitions(test_pickup PRIVATE PICKUP_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/pickup/golden")
wcolvarin_windows_gtest(test_hardening_units hardening unit hardening/SqlParameterisationTest.cpp
                        hardening/InputEdgesTest.cpp)
target_compile_definitions(test_hardening_units PRIVATE WCOLVARIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
wcolvarin_windows_gtest(test_named_params db unit db/NamedParamsTest.cpp)
wcolvarin_windows_gtest(test_json_pretty documents unit documents/JsonPrettyPrinterTest.cpp)
wcolvarin_windows_gtest(test_followup followup unit followup/FollowUpCategoryTest.cpp)

wcolvarin_windows_gtest(test_login login postgres login/LoginTest.cpp)
wcolvarin_windows_gtest(test_app app postgres app/AppRulesTest.cpp)
wcolvarin_windows_gtest(test_document_lists documents postgres documents/DocumentListsTest.cpp)
wcolvarin_windows_gtest(test_widgets_core widgets postgres widgets/DisplayFormatTest.cpp)
wcolvarin_windows_gtest(test_pickup_locality pickup postgres pickup/LocalityCheckTest.cpp)

add_executable(test_grid_models widgets/GridModelTest.cpp)
target_link_libraries(test_grid_models PRIVATE wcolvarin_testsupport Qt6::Test)
add_test(NAME widgets.GridModel COMMAND test_grid_models)
set_tests_properties(widgets.GridModel PROPERTIES LABELS postgres)
