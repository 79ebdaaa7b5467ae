# The session manager, the desktop portal and logind over D-Bus.
target_sources(tandrel_session PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/dbuscall.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dbuscall.h
    ${CMAKE_CURRENT_LIST_DIR}/desktopsessionend.cpp
    ${CMAKE_CURRENT_LIST_DIR}/desktopsessionend.h
    ${CMAKE_CURRENT_LIST_DIR}/gnomeclient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gnomeclient.h
    ${CMAKE_CURRENT_LIST_DIR}/heldinhibition.cpp
    ${CMAKE_CURRENT_LIST_DIR}/heldinhibition.h
    ${CMAKE_CURRENT_LIST_DIR}/logindclient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/logindclient.h
    ${CMAKE_CURRENT_LIST_DIR}/portalclient.cpp
    ${CMAKE_CURRENT_LIST_DIR}/portalclient.h
)
