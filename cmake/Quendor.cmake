# quendor_library(<target> [DEPS <targets>...] [QT])
#   One library of the *.cpp files of the calling folder (and its subfolders
#   listed in SUBDIRS). Our own code builds with warnings as errors.
function(quendor_warnings target)
  if(QUENDOR_FUZZ)
    # The fuzz build uses another compiler, whose warnings differ: they do not stop it.
    target_compile_options(${target} PRIVATE -Wall -Wextra)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  endif()
endfunction()

function(quendor_library target)
  cmake_parse_arguments(ARG "QT" "" "DEPS;SUBDIRS;PUBLIC_DEPS" ${ARGN})
  set(globs "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(sub IN LISTS ARG_SUBDIRS)
    list(APPEND globs "${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp")
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} ${ARG_PUBLIC_DEPS})
    quendor_warnings(${target})
    if(ARG_QT)
      set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} ${ARG_PUBLIC_DEPS})
  endif()
endfunction()

# quendor_test(<name> LIBS <targets>...)
#   One test program of the *.cpp files of the calling folder, run by ctest.
function(quendor_test name)
  cmake_parse_arguments(ARG "QT" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} quendor_testsupport GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    QUENDOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QUENDOR_BINARY_DIR="${CMAKE_BINARY_DIR}"
    QUENDOR_SHARED_DIR="${QUENDOR_SHARED_DIR}")
  quendor_warnings(${name})
  if(ARG_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
