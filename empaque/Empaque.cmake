# The Debian package, an add-on package in /opt as the FHS describes one.
# scripts/paquete.sh builds it in a build folder of its own (build-paquete/),
# without the test seams and with Debian's hardening flags, and writes
# build-paquete/restaura_<version>_<arch>.deb.
#
#   /opt/restaura/restaura, restaura-consola   the programs
#   /opt/restaura/Restaura.ini                 link to the settings below: the
#                                              programs read the file beside
#                                              them, and the settings writer
#                                              writes through the link
#   /etc/opt/restaura/Restaura.ini             the settings, a conffile
#   /etc/logrotate.d/restaura                  rotation of the journal, a conffile
#   /usr/bin/restaura-consola                  link to the console program
#   /usr/share/polkit-1/actions/...policy      the right to run the window as
#                                              root, asked by pkexec
#   desktop entry, icon, manual page, copyright, changelog, README,
#   lintian overrides
#
# The journal's folder /var/log/restaura is made by postinst, not shipped:
# it holds files the package does not own, and goes on purge.
#
# The package's version, date and maintainer come from the latest entry of
# empaque/changelog; its upstream part must be the project's version.
set(EMPAQUE ${CMAKE_CURRENT_LIST_DIR})

if(RESTAURA_COSTURAS_DE_PRUEBA)
  # A build with the test seams is never packed. Its tests check the package
  # that scripts/paquete.sh builds beside it.
  message(STATUS "Con las costuras de prueba no se construye el paquete Debian "
                 "(scripts/paquete.sh lo construye en build-paquete/)")
  add_test(NAME Paquete.Debian
           COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/comprueba_paquete.sh ${CMAKE_SOURCE_DIR}/build-paquete)
  set_tests_properties(Paquete.Debian PROPERTIES ENVIRONMENT LC_ALL=C.UTF-8 TIMEOUT 1800)
  return()
endif()

# The latest entry of the changelog: "restaura (VERSION) ..." and its
# " -- MAINTAINER  DATE" line.
file(STRINGS ${EMPAQUE}/changelog cabecera LIMIT_COUNT 1 REGEX "^restaura \\(")
file(STRINGS ${EMPAQUE}/changelog firma LIMIT_COUNT 1 REGEX "^ -- ")
if(NOT cabecera MATCHES "^restaura \\(([^)-]+)-([^)]+)\\)"
   OR NOT firma MATCHES "^ -- (.+>)  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "empaque/changelog: la última entrada no tiene la forma "
                      "'restaura (VERSIÓN-REVISIÓN) ...' ni su línea ' -- NOMBRE <CORREO>  FECHA'")
endif()
string(REGEX MATCH "^restaura \\(([^)-]+)-([^)]+)\\)" _ "${cabecera}")
set(VERSION_CAMBIOS ${CMAKE_MATCH_1})
set(REVISION_PAQUETE ${CMAKE_MATCH_2})
string(REGEX MATCH "^ -- (.+>)  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) " _ "${firma}")
set(MANTENEDOR "${CMAKE_MATCH_1}")
set(dia ${CMAKE_MATCH_2})
set(mes ${CMAKE_MATCH_3})
set(anio ${CMAKE_MATCH_4})
set(MESES Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND MESES ${mes} mes)
math(EXPR mes "${mes} + 1")
if(mes LESS 10)
  set(mes 0${mes})
endif()
string(REGEX REPLACE "^0" "" dia ${dia})
if(dia LESS 10)
  set(dia 0${dia})
endif()
set(FECHA_PAQUETE ${anio}-${mes}-${dia})
if(NOT VERSION_CAMBIOS STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "empaque/changelog: la última entrada es de la versión ${VERSION_CAMBIOS} "
                      "y el proyecto es la ${PROJECT_VERSION}: añada una entrada "
                      "'restaura (${PROJECT_VERSION}-1)' que diga qué cambió")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${EMPAQUE}/changelog)

set(EMPAQUE_BINARIOS ${CMAKE_BINARY_DIR}/empaque)
file(MAKE_DIRECTORY ${EMPAQUE_BINARIOS})

# Links between top-level folders are absolute, as Debian's policy asks.
file(CREATE_LINK /opt/restaura/restaura-consola ${EMPAQUE_BINARIOS}/restaura-consola SYMBOLIC)
file(CREATE_LINK /etc/opt/restaura/Restaura.ini ${EMPAQUE_BINARIOS}/Restaura.ini SYMBOLIC)

# The manual page takes the package's date and version.
set(FECHA_MANUAL ${FECHA_PAQUETE})
set(VERSION_MANUAL ${PROJECT_VERSION})
configure_file(${EMPAQUE}/restaura-consola.1 ${EMPAQUE_BINARIOS}/restaura-consola.1 @ONLY)

# Compressed at the highest level and without a name or time stamp in the
# header, as Debian wants manual pages and documentation.
set(COMPRIMIDOS)
foreach(par "restaura-consola.1.gz|${EMPAQUE_BINARIOS}/restaura-consola.1"
            "changelog.Debian.gz|${EMPAQUE}/changelog"
            "README.md.gz|${CMAKE_SOURCE_DIR}/README.md")
  string(REPLACE "|" ";" par "${par}")
  list(GET par 0 nombre)
  list(GET par 1 origen)
  add_custom_command(OUTPUT ${EMPAQUE_BINARIOS}/${nombre}
                     COMMAND gzip -9 -n -c ${origen} > ${EMPAQUE_BINARIOS}/${nombre}
                     DEPENDS ${origen} VERBATIM)
  list(APPEND COMPRIMIDOS ${EMPAQUE_BINARIOS}/${nombre})
endforeach()
add_custom_target(empaque_comprimidos ALL DEPENDS ${COMPRIMIDOS})

install(TARGETS restaura restaura-consola RUNTIME DESTINATION opt/restaura)
install(FILES ${EMPAQUE_BINARIOS}/Restaura.ini DESTINATION opt/restaura)
install(FILES ${EMPAQUE}/Restaura.ini DESTINATION etc/opt/restaura)
install(FILES ${EMPAQUE}/logrotate DESTINATION etc/logrotate.d RENAME restaura)
install(FILES ${EMPAQUE_BINARIOS}/restaura-consola DESTINATION usr/bin)
install(FILES ${EMPAQUE}/restaura.desktop DESTINATION usr/share/applications)
install(FILES ${EMPAQUE}/restaura.svg DESTINATION usr/share/icons/hicolor/scalable/apps)
install(FILES ${EMPAQUE}/org.ondarorededed.restaura.policy DESTINATION usr/share/polkit-1/actions)
install(FILES ${EMPAQUE_BINARIOS}/restaura-consola.1.gz DESTINATION usr/share/man/man1)
install(FILES ${EMPAQUE}/copyright ${EMPAQUE_BINARIOS}/changelog.Debian.gz ${EMPAQUE_BINARIOS}/README.md.gz
        DESTINATION usr/share/doc/restaura)
install(FILES ${EMPAQUE}/lintian-overrides DESTINATION usr/share/lintian/overrides RENAME restaura)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME restaura)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${REVISION_PAQUETE})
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
ODBC. El programa de ventanas está en /opt/restaura y se abre con la contraseña
de un administrador; restaura-consola hace lo mismo en la terminal.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MANTENEDOR}")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; what they load or
# run does not: Qt's platform plugin, Qt's Spanish texts, the ODBC driver,
# odbcinst for the maintainer scripts, pkexec for the desktop entry.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, unixodbc, odbcinst, odbc-mariadb, pkexec")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS mariadb-server)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${EMPAQUE}/conffiles ${EMPAQUE}/preinst ${EMPAQUE}/postinst ${EMPAQUE}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
