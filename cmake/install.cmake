# Install rules and the Debian package (cpack -G DEB); included after every program target.

install(TARGETS tandrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET tandrel-desktop)
    install(TARGETS tandrel-desktop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES data/tandrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
if(TARGET TandrelEdit)
    install(TARGETS TandrelEdit RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES data/TandrelEdit.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
endif()
install(DIRECTORY help/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tandrel/help)
install(FILES data/tandrel.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The PNGs are rendered once from the SVG and kept in the tree; render them again when the
# SVG changes.
set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES data/icons/tandrel.svg DESTINATION ${icons}/scalable/apps)
install(FILES data/icons/tandrel-48.png DESTINATION ${icons}/48x48/apps RENAME tandrel.png)
install(FILES data/icons/tandrel-256.png DESTINATION ${icons}/256x256/apps RENAME tandrel.png)

# The program looks for its help beside itself first: a build tree gets a copy of help/.
add_custom_target(tandrel_help_copy ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/help ${PROJECT_BINARY_DIR}/help
    COMMENT "Hilfeseiten in den Build-Ordner kopieren")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tandrel)
set(CPACK_PACKAGE_VERSION ${TANDREL_PROGRAM_VERSION})
set(CPACK_PACKAGE_VENDOR "Tandrel")
set(CPACK_PACKAGE_CONTACT "Tandrel <tandrel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ordnerpaare auf gleichem Stand halten")
set(CPACK_PACKAGE_DESCRIPTION
    "Tandrel gleicht Paare von Verzeichnissen ab: zweiseitig, einseitig oder als Archiv,\n\
beim Anmelden, zu Wochenzeiten, beim Abmelden oder von Hand, mit Fenster im Infobereich\n\
oder ohne Oberfläche mit tandrel --run.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The linked libraries come from dpkg-shlibdeps; the platform and image plugins that Qt loads
# at run time are named here, as nothing links them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
include(CPack)
