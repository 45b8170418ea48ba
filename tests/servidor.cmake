# One private server for the whole run, in <build>/servidor-pruebas: started
# afresh before the first integration test, stopped after the last one (ctest
# runs the cleanup also when tests fail).
set(SERVIDOR_PRUEBAS ${CMAKE_BINARY_DIR}/servidor-pruebas)
add_test(NAME servidor_arranca
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/servidor.sh nuevo ${SERVIDOR_PRUEBAS})
set_tests_properties(servidor_arranca PROPERTIES
  FIXTURES_SETUP servidor RESOURCE_LOCK servidor TIMEOUT 120)
add_test(NAME servidor_detiene
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/servidor.sh detiene ${SERVIDOR_PRUEBAS})
set_tests_properties(servidor_detiene PROPERTIES
  FIXTURES_CLEANUP servidor RESOURCE_LOCK servidor TIMEOUT 120)
