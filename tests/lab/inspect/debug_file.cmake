# Puts the debug information of FILE where a debug package would, by its build
# ID, under ROOT: ROOT/.build-id/xx/rest.debug.
execute_process(COMMAND ${READELF} -n ${FILE} OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
if(NOT notes MATCHES "Build ID: ([0-9a-f]+)")
  message(FATAL_ERROR "${FILE} has no build ID")
endif()
set(id ${CMAKE_MATCH_1})
string(SUBSTRING ${id} 0 2 head)
string(SUBSTRING ${id} 2 -1 rest)
file(REMOVE_RECURSE ${ROOT})
file(MAKE_DIRECTORY ${ROOT}/.build-id/${head})
execute_process(COMMAND ${OBJCOPY} --only-keep-debug ${FILE} ${ROOT}/.build-id/${head}/${rest}.debug
  COMMAND_ERROR_IS_FATAL ANY)
