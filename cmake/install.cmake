# Install rules and the Debian package (cpack -G DEB); included after every program target.

# Shown in the package, its copyright and its changelog; set it to the one who answers.
set(TANDREL_MAINTAINER "Tandrel-Entwickler <tandrel@tandrel.example.org>"
    CACHE STRING "Maintainer of the Debian package, as Name <mail>")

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
install(FILES data/org.example.tandrel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES data/tandrel-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
    RENAME tandrel.xml)

# Manual pages, changelog and copyright go in compressed as Debian wants them; gzip -n keeps
# the package the same from build to build.
set(packaged ${PROJECT_BINARY_DIR}/packaged)
function(tandrel_gzip source name)
    add_custom_command(OUTPUT ${packaged}/${name}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${packaged}/${name}
        COMMAND gzip -9nf ${packaged}/${name}
        DEPENDS ${source} VERBATIM)
endfunction()
configure_file(data/debian/changelog ${packaged}/filled/changelog @ONLY)
configure_file(data/debian/copyright ${packaged}/copyright @ONLY)
tandrel_gzip(${packaged}/filled/changelog changelog)
set(manpages tandrel.1 tandrel-desktop.1 TandrelEdit.1)
foreach(page ${manpages})
    tandrel_gzip(${PROJECT_SOURCE_DIR}/data/${page} ${page})
    list(APPEND packaged_files ${packaged}/${page}.gz)
endforeach()
add_custom_target(tandrel_packaged_files ALL DEPENDS ${packaged_files} ${packaged}/changelog.gz)
install(FILES ${packaged_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${packaged}/changelog.gz ${packaged}/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tandrel)

# The PNGs are rendered from the SVG and kept in the tree; after a change of the SVG:
#   for n in 16 22 24 32 48 64 128 256; do rsvg-convert -w $n -h $n tandrel.svg -o tandrel-$n.png; done
# The symbolic icon is the tray's where the desktop's theme offers it.
set(icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES data/icons/tandrel.svg DESTINATION ${icons}/scalable/apps)
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES data/icons/tandrel-${size}.png DESTINATION ${icons}/${size}x${size}/apps
        RENAME tandrel.png)
endforeach()
install(FILES data/icons/tandrel-symbolic.svg DESTINATION ${icons}/symbolic/apps)

# The program looks for its help beside itself first: a build tree gets a copy of help/.
add_custom_target(tandrel_help_copy ALL
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/help ${PROJECT_BINARY_DIR}/help
    COMMENT "Hilfeseiten in den Build-Ordner kopieren")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tandrel)
set(CPACK_PACKAGE_VERSION ${TANDREL_PROGRAM_VERSION})
set(CPACK_PACKAGE_VENDOR "Tandrel")
set(CPACK_PACKAGE_CONTACT "${TANDREL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ordnerpaare auf gleichem Stand halten")
# Lines of the long description stay within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "Tandrel gleicht Paare von Verzeichnissen ab: zweiseitig, einseitig oder\n\
als Archiv, beim Anmelden, zu Wochenzeiten, beim Abmelden oder von Hand,\n\
mit Fenster im Infobereich oder ohne Oberfläche mit tandrel --run.\n\
Die Paare stehen in Vorgangsdateien, die der Editor TandrelEdit schreibt.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://tandrel.example.org/)
# The linked libraries come from dpkg-shlibdeps; the platform and image plugins that Qt loads
# at run time are named here, as nothing links them, and so is Qt's German catalogue, which
# the program loads for Qt's own texts. The help opens in the browser through Qt, which asks
# xdg-open only where the desktop offers no way of its own: a suggestion.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-utils")
include(CPack)
