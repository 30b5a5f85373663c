# docmint_library(NAME [DEPS ...]): a static library of every .cc file in the calling folder but
# main.cc.
# Sources are globbed so that adding a file needs no edit here.
function(docmint_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  list(FILTER sources EXCLUDE REGEX "/main\\.cc$")  # a folder's main.cc is its program
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} ${scope} ${ARG_DEPS})
endfunction()

# docmint_tests(DEPS ...): one test executable per *_test.cc file in the calling folder, so a broken
# test file never keeps the others from building.
function(docmint_tests)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  foreach(test ${tests})
    get_filename_component(stem ${test} NAME_WE)
    set(target ${folder}_${stem})
    add_executable(${target} ${test})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} docmint_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    add_test(NAME ${folder}.${stem} COMMAND ${target})
    set_tests_properties(${folder}.${stem} PROPERTIES
      TIMEOUT 600
      ENVIRONMENT "DOCMINT_SOURCE_DIR=${PROJECT_SOURCE_DIR};DOCMINT_BINARY_DIR=${PROJECT_BINARY_DIR}")
  endforeach()
endfunction()
