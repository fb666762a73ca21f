# Writes the man page: docs/quorvex.1.in with the version and the items of
# its OPTIONS section, which the program prints from its table of options.
#   cmake -DPROGRAM=quorvex -DSOURCE=quorvex.1.in -DOUTPUT=quorvex.1 -DPROJECT_VERSION=1.0 -P man_page.cmake
execute_process(COMMAND ${PROGRAM} --man-page-options OUTPUT_VARIABLE QUORVEX_OPTIONS
  RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT status EQUAL 0 OR QUORVEX_OPTIONS STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --man-page-options ended with status ${status}")
endif()
configure_file(${SOURCE} ${OUTPUT} @ONLY)
