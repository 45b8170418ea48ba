# The Debian package: `cmake --build build --target package` writes
# build/restaura_<version>_<arch>.deb.
#
#   /opt/restaura/restaura, restaura-consola   the programs
#   /opt/restaura/Restaura.ini                 their settings, beside them, a
#                                              conffile: an edited one survives
#                                              an upgrade
#   /usr/bin/restaura-consola                  link to the console program
#   desktop entry, icon, manual page
#
# The settings stay a plain file beside the programs, not a link to /etc: an
# edit that writes a new file in place of the old one (sed -i, many editors)
# would replace such a link, and the next upgrade would put the link back
# over the edit. The link on the PATH is relative, so that an extracted copy
# of the package works in any folder (the program finds its folder through
# /proc/self/exe).
set(EMPAQUE ${CMAKE_CURRENT_LIST_DIR})
set(EMPAQUE_BINARIOS ${CMAKE_BINARY_DIR}/empaque)

file(MAKE_DIRECTORY ${EMPAQUE_BINARIOS})
file(CREATE_LINK ../../opt/restaura/restaura-consola ${EMPAQUE_BINARIOS}/restaura-consola SYMBOLIC)
# Manual pages are installed compressed.
file(ARCHIVE_CREATE OUTPUT ${EMPAQUE_BINARIOS}/restaura-consola.1.gz
     PATHS ${EMPAQUE}/restaura-consola.1 FORMAT raw COMPRESSION GZip)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${EMPAQUE}/restaura-consola.1)

install(TARGETS restaura restaura-consola RUNTIME DESTINATION opt/restaura)
install(FILES ${EMPAQUE}/Restaura.ini DESTINATION opt/restaura)
install(FILES ${EMPAQUE_BINARIOS}/restaura-consola DESTINATION usr/bin)
install(FILES ${EMPAQUE}/restaura.desktop DESTINATION usr/share/applications)
install(FILES ${EMPAQUE}/restaura.svg DESTINATION usr/share/icons/hicolor/scalable/apps)
install(FILES ${EMPAQUE_BINARIOS}/restaura-consola.1.gz DESTINATION usr/share/man/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME restaura)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Restauración de respaldos de Ondaro Rededed")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Restaura la información de las empresas del punto de venta Ondaro Rededed
desde los respaldos de varios volúmenes que escribe el producto: toda la
información exceptuando las ventas, o solo las ventas, acumuladas a las de hoy
con números nuevos. Escribe las tablas MyISAM en la carpeta de datos del
servidor MySQL o MariaDB de la máquina y las repara, verifica y reconstruye por
ODBC. El programa de ventanas está en /opt/restaura; restaura-consola hace lo
mismo en la terminal.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Equipo de Restaura <restaura@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; what they load at
# run time does not: Qt's platform plugin, Qt's Spanish texts, the ODBC driver
# and odbcinst for the maintainer scripts.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, unixodbc, odbcinst, odbc-mariadb")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS mariadb-server)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${EMPAQUE}/conffiles ${EMPAQUE}/postinst ${EMPAQUE}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)

add_test(NAME Paquete.Debian
         COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/comprueba_paquete.sh ${CMAKE_BINARY_DIR})
set_tests_properties(Paquete.Debian PROPERTIES ENVIRONMENT LC_ALL=C.UTF-8 TIMEOUT 600)
