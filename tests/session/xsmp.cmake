# XSMP against stand-in and real session managers.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XSMP_SM REQUIRED IMPORTED_TARGET sm ice)

# A session manager on libSM's manager side, driven line by line through stdin/stdout.
add_executable(tandrel_xsmp_standin ${CMAKE_CURRENT_LIST_DIR}/xsmpstandin.cpp)
target_link_libraries(tandrel_xsmp_standin PRIVATE PkgConfig::XSMP_SM)

add_executable(tandrel_xsmp_test
    ${CMAKE_CURRENT_LIST_DIR}/xsmp_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xsmpstandin_driver.cpp
)
set_target_properties(tandrel_xsmp_test PROPERTIES AUTOMOC ON)
target_include_directories(tandrel_xsmp_test PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(tandrel_xsmp_test PRIVATE tandrel_session Qt6::Test)
target_compile_definitions(tandrel_xsmp_test PRIVATE
    TANDREL_XSMP_STANDIN="$<TARGET_FILE:tandrel_xsmp_standin>")
add_dependencies(tandrel_xsmp_test tandrel_xsmp_standin)
add_test(NAME tandrel_xsmp_test COMMAND tandrel_xsmp_test)
set_tests_properties(tandrel_xsmp_test PROPERTIES LABELS session
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TZ=CET-1CEST,M3.5.0,M10.5.0/3")

# A client for the real manager (xsm), which starts it.
add_executable(tandrel_xsmp_probe ${CMAKE_CURRENT_LIST_DIR}/xsmpprobe.cpp)
target_link_libraries(tandrel_xsmp_probe PRIVATE tandrel_session)
add_dependencies(tandrel_xsmp_test tandrel_xsmp_probe)

# xsm under Xvfb, its buttons pressed with xdotool, shuts down a session with the probe in it,
# with interact style "any" (the probe cancels) and "none" (the probe delays).
foreach(style any none)
    add_test(NAME tandrel_xsm_probe_${style}_test
        COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/xsm_probe_test.sh $<TARGET_FILE:tandrel_xsmp_probe>
            ${style})
    set_tests_properties(tandrel_xsm_probe_${style}_test PROPERTIES LABELS session
        ENVIRONMENT "TZ=CET-1CEST,M3.5.0,M10.5.0/3")
endforeach()

# The desktop program under xsm: the marked pair runs while the shutdown is held, and the
# session's final word ends the program with its save.
add_dependencies(tandrel_xsmp_test tandrel-desktop)
add_test(NAME tandrel_xsm_desktop_test
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/xsm_desktop_test.sh $<TARGET_FILE:tandrel-desktop>)
set_tests_properties(tandrel_xsm_desktop_test PROPERTIES LABELS session
    ENVIRONMENT "TZ=CET-1CEST,M3.5.0,M10.5.0/3")
