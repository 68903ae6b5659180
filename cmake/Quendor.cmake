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

# quendor_installed(<target>...)
#   The programs and libraries a station installs. With QUENDOR_SPLIT_DEBUG (the release preset) each
#   is shipped as a Debian package ships it: its debug information moves to .debug/<file>.debug
#   beside it, where gdb and perf find it through the debug link the file keeps, and the file itself
#   holds the code and what loading it needs (the till digests its program files at every start).
function(quendor_installed)
  if(NOT QUENDOR_SPLIT_DEBUG)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    get_target_property(tipo ${target} TYPE)
    if(tipo STREQUAL "EXECUTABLE")
      set(strip --remove-section=.comment --remove-section=.note)
    else()
      set(strip --remove-section=.comment --remove-section=.note --strip-unneeded)
    endif()
    set(arquivo $<TARGET_FILE:${target}>)
    set(depuracao $<TARGET_FILE_DIR:${target}>/.debug/$<TARGET_FILE_NAME:${target}>.debug)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${target}>/.debug
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${arquivo} ${depuracao}
      COMMAND ${CMAKE_STRIP} ${strip} ${arquivo}
      COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=${depuracao} ${arquivo}
      VERBATIM)
  endforeach()
endfunction()
