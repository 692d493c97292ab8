# Compiler flags and the helpers that declare libraries and test programs.

add_compile_options(-Wall -Wextra -ffp-contract=off)
# Debian's luabind is built with these; every file that may include luabind needs them.
add_compile_definitions(LUABIND_USE_CXX11 BOOST_BIND_GLOBAL_PLACEHOLDERS BOOST_FILESYSTEM_NO_DEPRECATED)
include_directories(${CMAKE_SOURCE_DIR} /usr/include/lua5.2)

if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_link_options(-fuse-ld=lld)
endif()

if(KAVO_SANITIZE)
  set(KAVO_SANITIZER_FLAGS -O1 -gline-tables-only -fsanitize=address,undefined
      -fno-sanitize-recover=undefined -fno-omit-frame-pointer
      # luabind places its 16-byte-aligned object_rep in Lua userdata, which Lua aligns to 8 bytes.
      -fno-sanitize=alignment)
  add_compile_options(${KAVO_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

set(KAVO_ENGINE_LIBRARIES "")

# kavo_subsystem(<target> <folder>): a static library of every .cpp under the folder.
function(kavo_subsystem target folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC kavo_dependencies)
  set(KAVO_ENGINE_LIBRARIES ${KAVO_ENGINE_LIBRARIES} ${target} PARENT_SCOPE)
endfunction()

# kavo_engine: every engine and stand-in library, for the game and the tests.
#
# Every library declares what it links, so that a linker that reads static archives once, in
# order (GNU ld), finds every symbol too, not only lld. The libraries call each other in a cycle
# (the script host binds every subsystem, every subsystem logs through the application, the
# window stand-in converts text with the application's helpers), so each engine and stand-in
# library declares all the others, for linking only (no include paths or definitions travel):
# CMake then repeats the cycle on the link line, LINK_INTERFACE_MULTIPLICITY times.
macro(kavo_link_engine)
  set(_kavo_linked ${KAVO_ENGINE_LIBRARIES})
  foreach(standin win32 d3d9 audiere netlib theoraplayer)
    if(TARGET platform_${standin})
      list(APPEND _kavo_linked platform_${standin})
    endif()
  endforeach()
  foreach(_kavo_library ${_kavo_linked})
    set(_kavo_others ${_kavo_linked})
    list(REMOVE_ITEM _kavo_others ${_kavo_library})
    foreach(_kavo_other ${_kavo_others})
      target_link_libraries(${_kavo_library} PRIVATE "$<LINK_ONLY:${_kavo_other}>")
    endforeach()
    set_property(TARGET ${_kavo_library} PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
  endforeach()
  add_library(kavo_engine INTERFACE)
  target_link_libraries(kavo_engine INTERFACE ${_kavo_linked})
endmacro()

# With lld as the default linker, every test program is linked a second time from the same
# objects with GNU ld (<program>_gnu_ld, built with everything else and never run): a library
# that stops declaring what it uses breaks the build here, not only a g++ build elsewhere.
option(KAVO_GNU_LD_CHECK "Also link the test programs with GNU ld" ON)

function(kavo_gnu_ld_twin target)
  if(NOT KAVO_GNU_LD_CHECK OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  add_executable(${target}_gnu_ld $<TARGET_OBJECTS:${target}>)
  target_link_libraries(${target}_gnu_ld PRIVATE "$<TARGET_PROPERTY:${target},LINK_LIBRARIES>")
  set_target_properties(${target}_gnu_ld PROPERTIES LINKER_LANGUAGE CXX)
  target_link_options(${target}_gnu_ld PRIVATE -fuse-ld=bfd)
endfunction()

# What every test runs with, whether ctest is started by `make test` or by hand in the build
# folder: the headless drivers and, in the sanitizer build, the sanitizer options with the leak
# suppressions for system libraries. The leak check does not follow dynamic TLS
# (intercept_tls_get_addr=0): after the GL driver's libraries are unloaded, the main thread's TLS
# vector can hold a stale entry, and the check then scans a bogus range and crashes at exit.
set(KAVO_TEST_ENVIRONMENT SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy)
if(KAVO_SANITIZE)
  list(APPEND KAVO_TEST_ENVIRONMENT
      ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0
      LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan.supp:print_suppressions=0
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
endif()

# Sets KAVO_TEST_ENVIRONMENT on the tests that gtest_discover_tests finds. Its PROPERTIES option
# flattens a list value into the property list, so the environment is set by a CTest include
# file that runs after the discovery's own, on the list of tests it leaves in <target>_TESTS.
# Extra ASan options (a colon-separated list) are appended to the sanitized build's ASAN_OPTIONS.
function(kavo_test_environment target extra_asan_options)
  set(environment "${KAVO_TEST_ENVIRONMENT}")
  if(KAVO_SANITIZE AND extra_asan_options)
    string(REGEX REPLACE "(ASAN_OPTIONS=[^;]*)" "\\1:${extra_asan_options}" environment "${environment}")
  endif()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  file(WRITE ${file}
       "if(${target}_TESTS)\n"
       "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# kavo_test_asan_options(<target> <name> <regex> <options>): the program's tests whose names match the
# regular expression run with these ASan options added to the sanitized build's (for checks that
# cost too much to pay in every test). Call it after kavo_test for that target.
function(kavo_test_asan_options target name regex extra_asan_options)
  if(NOT KAVO_SANITIZE)
    return()
  endif()
  string(REGEX REPLACE "(ASAN_OPTIONS=[^;]*)" "\\1:${extra_asan_options}" environment "${KAVO_TEST_ENVIRONMENT}")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_${name}_environment.cmake)
  file(WRITE ${file}
       "foreach(test IN LISTS ${target}_TESTS)\n"
       "  if(test MATCHES [==[${regex}]==])\n"
       "    set_tests_properties(\${test} PROPERTIES ENVIRONMENT [==[${environment}]==])\n"
       "  endif()\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# kavo_test(<target> <folder> [LIBS ...] [LABELS ...] [ASAN_OPTIONS opts]): one GoogleTest program of
# every .cpp under the folder, registered with CTest. Tests run in the folder tests/ so
# fixtures are found as data/...
function(kavo_test target folder)
  cmake_parse_arguments(ARG "" "ASAN_OPTIONS" "LIBS;LABELS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  if(NOT ARG_LIBS)
    set(ARG_LIBS kavo_engine)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} kavo_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${target} PRIVATE
      KAVO_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
      KAVO_FRAMEWORK_DATA="${CMAKE_SOURCE_DIR}/data")
  set(properties "")
  if(ARG_LABELS)
    set(properties LABELS ${ARG_LABELS})
  endif()
  gtest_discover_tests(${target}
      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES ${properties})
  kavo_test_environment(${target} "${ARG_ASAN_OPTIONS}")
  kavo_gnu_ld_twin(${target})
endfunction()

# kavo_test_support: shared test helpers (tests/support), linked into every test program.
function(kavo_test_support)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  if(sources)
    add_library(kavo_test_support STATIC ${sources})
    target_link_libraries(kavo_test_support PUBLIC kavo_engine GTest::gtest)
  else()
    add_library(kavo_test_support INTERFACE)
  endif()
endfunction()
