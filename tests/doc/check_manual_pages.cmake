# Installs the build into PREFIX and checks the installed manual pages: groff -ww and man --warnings
# render each without a word on standard error, and lexgrog finds "<program> - <what it does>".
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()

foreach(tool groff man lexgrog)
  find_program(${tool}_program ${tool})
  if(NOT ${tool}_program)
    message(FATAL_ERROR "${tool} is missing (scripts/install-deps.sh installs it)")
  endif()
endforeach()

# Runs a command on a page and fails on an exit status other than 0 or anything on standard error.
function(render page)
  execute_process(COMMAND ${ARGN} ${page} RESULT_VARIABLE result OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  if(NOT result EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "${ARGN} ${page}: status ${result}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# A fixed width and language, so that line breaks and quotes are the same wherever it runs.
set(ENV{MANWIDTH} 80)
set(ENV{LC_ALL} C.UTF-8)
foreach(program docmint docmint-batch scrivex)
  set(page ${PREFIX}/${MANDIR}/man1/${program}.1)
  if(NOT EXISTS ${page})
    message(FATAL_ERROR "not installed: ${MANDIR}/man1/${program}.1")
  endif()
  render(${page} ${groff_program} -ww -man -z)
  render(${page} ${man_program} --warnings -l)
  if(NOT out MATCHES "NAME\n +${program} - ")
    message(FATAL_ERROR "man -l ${page} shows no NAME section:\n${out}")
  endif()
  render(${page} ${lexgrog_program})
  if(NOT out MATCHES ": \"${program} - [^\"]+\"")
    message(FATAL_ERROR "lexgrog finds no NAME line in ${page}: ${out}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
