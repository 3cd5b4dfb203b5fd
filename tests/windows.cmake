# The tests a Windows build runs (docs/windows.md). The courier simulator and the fault tests drive POSIX sockets and
# a cluster of their own, so they stay on Linux; what is left is named by its room, as on Linux, and labelled by what
# it needs:
#   unit      nothing: runs anywhere, and on the Windows CI runner
#   postgres  a PostgreSQL server with the ERP's databases, named by the WCOLVARIN_TEST_* variables
add_library(wcolvarin_testsupport STATIC support/TestDb.cpp support/TestDb.h)
target_include_directories(wcolvarin_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(wcolvarin_testsupport PUBLIC wcolvarin_core GTest::gtest)

wcolvarin_add_test(core test_core SOURCES core/DeploymentSettingsTest.cpp
                   LIBRARIES wcolvarin_testsupport GTest::gtest_main PROPERTIES LABELS unit)
wcolvarin_add_test(courier test_courier_units
                   SOURCES courier/SerializerTest.cpp courier/JsonReadTest.cpp courier/RestUrlTest.cpp
                           courier/RetryAfterTest.cpp courier/FanCostTest.cpp
                   LIBRARIES wcolvarin_testsupport GTest::gtest_main PROPERTIES LABELS unit)
target_compile_definitions(test_courier_units PRIVATE COURIER_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/courier/golden")
wcolvarin_add_test(pickup test_pickup SOURCES pickup/PickupCoreTest.cpp
                   LIBRARIES wcolvarin_testsupport GTest::gtest_main PROPERTIES LABELS unit)
target_compile_definitions(test_pickup PRIVATE PICKUP_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/pickup/golden")
wcolvarin_add_test(hardening test_hardening_units SOURCES hardening/SqlParameterisationTest.cpp
                   hardening/InputEdgesTest.cpp
                   LIBRARIES wcolvarin_testsupport GTest::gtest_main PROPERTIES LABELS unit)
target_compile_definitions(test_hardening_units PRIVATE WCOLVARIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
wcolvarin_add_test(db test_named_params SOURCES db/NamedParamsTest.cpp
                   LIBRARIES wcolvarin_testsupport GTest::gtest_main PROPERTIES LABELS unit)
wcolvarin_add_test(documents test_json_pretty SOURCES documents/JsonPrettyPrinterTest.cpp
                   LIBRARIES wcolvarin_testsupport GTest::gtest_main PROPERTIES LABELS unit)
wcolvarin_add_test(followup test_followup SOURCES followup/FollowUpCategoryTest.cpp
                   LIBRARIES wcolvarin_testsupport GTest::gtest_main PROPERTIES LABELS unit)

wcolvarin_add_test(login test_login SOURCES login/LoginTest.cpp
                   LIBRARIES wcolvarin_testsupport GTest::gtest_main PROPERTIES LABELS postgres)
wcolvarin_add_test(app test_app SOURCES app/AppRulesTest.cpp
                   LIBRARIES wcolvarin_testsupport GTest::gtest_main PROPERTIES LABELS postgres)
wcolvarin_add_test(documents test_document_lists SOURCES documents/DocumentListsTest.cpp
                   LIBRARIES wcolvarin_testsupport GTest::gtest_main PROPERTIES LABELS postgres)
wcolvarin_add_test(widgets test_widgets_core SOURCES widgets/DisplayFormatTest.cpp
                   LIBRARIES wcolvarin_testsupport GTest::gtest_main PROPERTIES LABELS postgres)
wcolvarin_add_test(pickup test_pickup_locality SOURCES pickup/LocalityCheckTest.cpp
                   LIBRARIES wcolvarin_testsupport GTest::gtest_main PROPERTIES LABELS postgres)

wcolvarin_add_test(widgets test_grid_models SOURCES widgets/GridModelTest.cpp
                   LIBRARIES wcolvarin_testsupport Qt6::Test TEST GridModel PROPERTIES LABELS postgres)
