# The run's private servers, in <build>/servidores-pruebas/<id>: as many as
# RESTAURA_SERVIDORES_PRUEBAS with the program's settings (ids 1, 2, ...), and
# one whose default engine is InnoDB, as a stock server's is (id innodb).
# Each is started afresh before the first test that needs it and stopped after
# the last one (ctest runs the cleanup also when tests fail). ctest hands each
# server test one server of its kind (resource "servidor" or
# "servidor_innodb", one slot each, so one test per server at a time); the
# test finds its folder through CTEST_RESOURCE_GROUP_0_* (ServidorPruebas,
# which knows <build>/servidores-pruebas).
set(RESTAURA_SERVIDORES_PRUEBAS 2 CACHE STRING
    "Private MariaDB servers the server tests share out, one test each at a time")
if(NOT RESTAURA_SERVIDORES_PRUEBAS MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "RESTAURA_SERVIDORES_PRUEBAS: un número de servidores, 1 o más")
endif()
set(SERVIDORES_PRUEBAS ${CMAKE_BINARY_DIR}/servidores-pruebas)
set(SCRIPT_SERVIDOR ${CMAKE_SOURCE_DIR}/scripts/servidor.sh)

set(recursos "")
foreach(i RANGE 1 ${RESTAURA_SERVIDORES_PRUEBAS})
  list(APPEND recursos "{\"id\": \"${i}\", \"slots\": 1}")
  add_test(NAME servidor_arranca_${i} COMMAND ${SCRIPT_SERVIDOR} nuevo ${SERVIDORES_PRUEBAS}/${i})
  set_tests_properties(servidor_arranca_${i} PROPERTIES FIXTURES_SETUP servidor TIMEOUT 120)
  add_test(NAME servidor_detiene_${i} COMMAND ${SCRIPT_SERVIDOR} detiene ${SERVIDORES_PRUEBAS}/${i})
  set_tests_properties(servidor_detiene_${i} PROPERTIES FIXTURES_CLEANUP servidor TIMEOUT 120)
endforeach()
list(JOIN recursos ", " recursos)
file(WRITE ${CMAKE_BINARY_DIR}/servidores-pruebas.json
  "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\n"
  "  \"servidor\": [${recursos}],\n"
  "  \"servidor_innodb\": [{\"id\": \"innodb\", \"slots\": 1}]\n"
  "}]}\n")
# Read by every ctest run of this build folder (written into its CTestTestfile).
set(CTEST_RESOURCE_SPEC_FILE ${CMAKE_BINARY_DIR}/servidores-pruebas.json PARENT_SCOPE)

# The engine reaches servidor.sh through its environment, also when a test
# stops and starts its server again.
add_test(NAME servidor_arranca_innodb
         COMMAND ${CMAKE_COMMAND} -E env MOTOR_PREDETERMINADO=InnoDB
                 ${SCRIPT_SERVIDOR} nuevo ${SERVIDORES_PRUEBAS}/innodb)
set_tests_properties(servidor_arranca_innodb PROPERTIES
  FIXTURES_SETUP servidor_innodb LABELS innodb TIMEOUT 120)
add_test(NAME servidor_detiene_innodb COMMAND ${SCRIPT_SERVIDOR} detiene ${SERVIDORES_PRUEBAS}/innodb)
set_tests_properties(servidor_detiene_innodb PROPERTIES
  FIXTURES_CLEANUP servidor_innodb LABELS innodb TIMEOUT 120)

# The properties of the tests of one server test executable.
set(PROPIEDADES_SERVIDOR
  ENVIRONMENT "${ENTORNO_PRUEBAS}" FIXTURES_REQUIRED servidor RESOURCE_GROUPS servidor:1 TIMEOUT 600)
set(PROPIEDADES_SERVIDOR_INNODB
  ENVIRONMENT "${ENTORNO_PRUEBAS}"
  ENVIRONMENT_MODIFICATION MOTOR_PREDETERMINADO=set:InnoDB FIXTURES_REQUIRED servidor_innodb
  RESOURCE_GROUPS servidor_innodb:1 LABELS innodb TIMEOUT 600)
