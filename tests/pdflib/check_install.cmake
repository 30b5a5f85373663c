# Installs the build into PREFIX and checks the C library's files and its pkg-config entry.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
foreach(file include/docmint/pdflib.h ${LIBDIR}/libdocmint.so ${LIBDIR}/pkgconfig/docmint.pc)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${LIBDIR}/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs docmint OUTPUT_VARIABLE flags
    RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "-I([^ ]+)" include_flag "${flags}")
  if(NOT result EQUAL 0 OR NOT include_flag OR NOT flags MATCHES "-ldocmint"
     OR NOT EXISTS ${CMAKE_MATCH_1}/docmint/pdflib.h)
    message(FATAL_ERROR "pkg-config gives '${flags}'")
  endif()
endif()
file(REMOVE_RECURSE ${PREFIX})
