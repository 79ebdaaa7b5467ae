# XSMP, spoken through libSM and ICE.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XSMP REQUIRED IMPORTED_TARGET sm ice)
target_sources(tandrel_session PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/xsmpclient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xsmpclient.h
    ${CMAKE_CURRENT_LIST_DIR}/xsmpice.cpp
    ${CMAKE_CURRENT_LIST_DIR}/xsmpice.h
)
target_link_libraries(tandrel_session PUBLIC PkgConfig::XSMP)
