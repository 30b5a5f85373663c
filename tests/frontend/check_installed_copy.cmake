# An installed copy run as a user would run it: `cmake --install` into a temporary prefix, then the
# installed docmint from a folder of its own, with a fresh home folder and nothing in the
# environment that points at the build tree or at settings folders. It reads the installation's
# data folder (share/docmint/config.ini), reads and writes the user's ~/.config/docmint/config.ini
# (the user's keys first), and writes nothing inside the installation.
#
#   cmake -DBINARY_DIR=... -DSOURCE_DIR=... -DPREFIX=... -DBINDIR=bin -DDATADIR=share -P <this>
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${PREFIX}/usr
  RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
set(usr ${PREFIX}/usr)
set(home ${PREFIX}/home)
set(work ${PREFIX}/papers)
file(MAKE_DIRECTORY ${home} ${work})
file(COPY_FILE ${SOURCE_DIR}/examples/sample.pdf ${work}/x.pdf)

# Every file of the installation with its size and time, to see that nothing was written there.
function(snapshot out)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true ${usr}/*)
  set(lines "")
  foreach(entry ${entries})
    if(IS_DIRECTORY ${entry})
      list(APPEND lines "${entry}/")
    else()
      file(SIZE ${entry} size)
      file(TIMESTAMP ${entry} time "%s")
      list(APPEND lines "${entry} ${size} ${time}")
    endif()
  endforeach()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# docmint as the user runs it: from the papers folder, with only HOME to find their folders.
function(convert output)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DOCMINT_PROFILE_DIR
      --unset=DOCMINT_PROGRAM_DIR --unset=XDG_CONFIG_HOME --unset=XDG_CACHE_HOME
      --unset=DISPLAY --unset=WAYLAND_DISPLAY HOME=${home}
      ${usr}/${BINDIR}/docmint -q -m ${ARGN} -i x.pdf -o ${output}
    WORKING_DIRECTORY ${work} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT EXISTS ${work}/${output})
    message(FATAL_ERROR "docmint ${ARGN} -i x.pdf -o ${output}: status ${status}, output "
      "'${out}', errors '${err}'")
  endif()
endfunction()

function(expect_unchanged before what)
  snapshot(after)
  if(NOT "${before}" STREQUAL "${after}")
    message(FATAL_ERROR "${what} changed the installation:\nbefore: ${before}\nafter: ${after}")
  endif()
endfunction()

snapshot(installed)
convert(default.doc)
expect_unchanged("${installed}" "a conversion")

# The installation's config.ini is read: a character spacing of 0 lays the text out otherwise.
file(WRITE ${usr}/${DATADIR}/docmint/config.ini "[Docmint]\nCharSpaces=0\n")
snapshot(installed)
convert(data.doc)
file(READ ${work}/default.doc default_doc)
file(READ ${work}/data.doc data_doc)
if(default_doc STREQUAL data_doc)
  message(FATAL_ERROR "share/docmint/config.ini was not read: CharSpaces=0 changed nothing")
endif()

# -b goes to the user's own config.ini, made with its folder, and is read before the
# installation's: the default spacing again gives the default document.
convert(stored.doc -b 100)
set(user_config ${home}/.config/docmint/config.ini)
if(NOT EXISTS ${user_config})
  message(FATAL_ERROR "-b wrote no ${user_config}")
endif()
file(READ ${user_config} stored)
if(NOT stored STREQUAL "[Docmint]\nCharSpaces=100\n")
  message(FATAL_ERROR "${user_config} holds '${stored}'")
endif()
convert(user.doc)
file(READ ${work}/user.doc user_doc)
if(NOT user_doc STREQUAL default_doc)
  message(FATAL_ERROR "the user's CharSpaces=100 did not come before the installation's 0")
endif()
file(READ ${usr}/${DATADIR}/docmint/config.ini data_config)
if(NOT data_config STREQUAL "[Docmint]\nCharSpaces=0\n")
  message(FATAL_ERROR "the installation's config.ini was changed: '${data_config}'")
endif()
expect_unchanged("${installed}" "-b and the conversions")
file(REMOVE_RECURSE ${PREFIX})
