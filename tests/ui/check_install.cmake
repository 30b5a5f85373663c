# Installs the build into PREFIX and checks what the desktop needs: the window module where the
# installed program looks for it, the data files, the desktop entry and the icons.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
set(expected ${BINDIR}/docmint ${BINDIR}/scrivex ${LIBDIR}/docmint/docmint_ui.so
  ${DATADIR}/docmint/help.html ${DATADIR}/docmint/pdf-word.bmp ${DATADIR}/docmint/pdf-word@2x.bmp
  ${DATADIR}/applications/docmint.desktop)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND expected ${DATADIR}/icons/hicolor/${size}x${size}/apps/docmint.png)
endforeach()
foreach(file ${expected})
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

find_program(VALIDATE desktop-file-validate)
if(VALIDATE)
  execute_process(COMMAND ${VALIDATE} ${PREFIX}/${DATADIR}/applications/docmint.desktop
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate: ${out}")
  endif()
endif()

# The installed program finds its module: with a display that cannot be reached it loads the
# module, learns that there is no window system, says so once and goes on without window.
file(MAKE_DIRECTORY ${PREFIX}/profile)
execute_process(COMMAND ${CMAKE_COMMAND} -E env DISPLAY=:65000 --unset=WAYLAND_DISPLAY
    DOCMINT_PROFILE_DIR=${PREFIX}/profile ${PREFIX}/${BINDIR}/docmint -h
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "running without window" notes "${err}")
list(LENGTH notes count)
if(NOT status EQUAL 1 OR NOT out MATCHES "^Usage: Docmint" OR NOT count EQUAL 1
   OR NOT err MATCHES "the window system cannot be reached")
  message(FATAL_ERROR "installed docmint -h with an unreachable display: status ${status}, "
    "output '${out}', errors '${err}'")
endif()
file(REMOVE_RECURSE ${PREFIX})
