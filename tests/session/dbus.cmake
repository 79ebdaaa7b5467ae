# Stand-in D-Bus services on a private bus.
find_package(Qt6 REQUIRED COMPONENTS DBus Test)
find_program(TANDREL_DBUS_DAEMON dbus-daemon REQUIRED)

add_library(tandrel_dbus_testsupport STATIC
    ${CMAKE_CURRENT_LIST_DIR}/dbus/privatebus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbus/standin.cpp
)
target_include_directories(tandrel_dbus_testsupport PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tandrel_dbus_testsupport PUBLIC tandrel_session Qt6::DBus Qt6::Test)
target_compile_definitions(tandrel_dbus_testsupport PRIVATE
    TANDREL_DBUS_DAEMON="${TANDREL_DBUS_DAEMON}")

# The machine's own buses are pointed nowhere, so that nothing can reach them by mistake.
function(tandrel_dbus_test name source)
    add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/dbus/${source})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE tandrel_dbus_testsupport)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS session ENVIRONMENT
        "QT_QPA_PLATFORM=offscreen;TZ=CET-1CEST,M3.5.0,M10.5.0/3;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent;DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent")
endfunction()

tandrel_dbus_test(tandrel_session_gnome_test gnome_test.cpp)
tandrel_dbus_test(tandrel_session_portal_test portal_test.cpp)
tandrel_dbus_test(tandrel_session_logind_test logind_test.cpp)
tandrel_dbus_test(tandrel_session_desktopend_test desktopend_test.cpp)

# The desktop program as a whole in a child process, its buses pointed at a private one by the
# test itself.
add_executable(tandrel_session_desktop_test
    ${CMAKE_CURRENT_LIST_DIR}/dbus/desktop_session_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbus/desktopchild.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbus/desktopstandins.cpp
)
set_target_properties(tandrel_session_desktop_test PROPERTIES AUTOMOC ON)
target_link_libraries(tandrel_session_desktop_test PRIVATE tandrel_dbus_testsupport)
target_compile_definitions(tandrel_session_desktop_test PRIVATE
    TANDREL_DESKTOP="$<TARGET_FILE:tandrel-desktop>")
add_dependencies(tandrel_session_desktop_test tandrel-desktop)
add_test(NAME tandrel_session_desktop_test COMMAND tandrel_session_desktop_test)
set_tests_properties(tandrel_session_desktop_test PROPERTIES LABELS session TIMEOUT 600 ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;TZ=CET-1CEST,M3.5.0,M10.5.0/3;DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent;DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent")
