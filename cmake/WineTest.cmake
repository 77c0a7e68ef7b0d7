# add_wine_gtest(NAME n SOURCES ... [LIBS ...] [DATA files-or-dirs ...] [XVFB] [EACH_CASE] [SINGLE_INSTANCE]
#                [WRAPPER command...] [RESOURCE_LOCK names...])
# Builds a GoogleTest program, linked with the shared test_support library. In the x86_64 build it is registered
# with ctest and run under wine64 in the build tree's own Wine prefix (set up once by the wine_prefix fixture).
# XVFB marks tests that open windows: scripts/test.sh runs ctest inside one xvfb-run, so they share one screen and
# run one at a time (a window of one would cover what another reads back from the screen). EACH_CASE registers
# every TEST/TEST_F of the sources as a ctest test of its own (n.Suite.Case), each in a fresh process: for code that
# keeps process-wide state that a case may change for good. SINGLE_INSTANCE marks tests that take the
# single-instance mutex: it is machine-wide (one wineserver per run), so they run one at a time too. WRAPPER runs
# the test through a host command that takes the test's command line last (servers the test talks to, for
# example). RESOURCE_LOCK keeps tests that share something else of the prefix (Windows Installer's one
# installation at a time, the splash screen's named events) apart.
set(WINE64_LOADER /usr/lib/wine/wine64 CACHE FILEPATH "wine64 loader")
set(WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh)
set(BUNDLE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix of the test run")

if(BUNDLE_TEST_BUILD)
  add_test(NAME wine_prefix
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-prefix.sh ${BUNDLE_WINEPREFIX})
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix)
endif()

function(add_wine_gtest)
  cmake_parse_arguments(T "XVFB;EACH_CASE;SINGLE_INSTANCE" "NAME" "SOURCES;LIBS;DATA;WRAPPER;RESOURCE_LOCK" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_support GTest::gmock GTest::gtest_main)
  target_link_options(${T_NAME} PRIVATE -mconsole)
  # The data folder is refreshed whenever a data file changes, not only when the program is linked again.
  if(T_DATA)
    set(data_files)
    set(copy_commands)
    foreach(d IN LISTS T_DATA)
      if(IS_DIRECTORY ${d})
        file(GLOB_RECURSE files CONFIGURE_DEPENDS ${d}/*)
        list(APPEND data_files ${files})
        list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy_directory ${d}
             $<TARGET_FILE_DIR:${T_NAME}>/${T_NAME}-data)
      else()
        list(APPEND data_files ${d})
        list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy ${d} $<TARGET_FILE_DIR:${T_NAME}>/${T_NAME}-data/)
      endif()
    endforeach()
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}-data.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -E make_directory $<TARGET_FILE_DIR:${T_NAME}>/${T_NAME}-data
      ${copy_commands}
      COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
      DEPENDS ${data_files} VERBATIM)
    add_custom_target(${T_NAME}_data DEPENDS ${stamp})
    add_dependencies(${T_NAME} ${T_NAME}_data)
  endif()
  if(BUNDLE_TEST_BUILD)
    set(tests)
    if(T_EACH_CASE)
      foreach(source IN LISTS T_SOURCES)
        # A case added to the source registers at the next build.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
        file(STRINGS ${source} cases REGEX "^TEST(_F)?\\(")
        foreach(c IN LISTS cases)
          string(REGEX REPLACE "^TEST(_F)?\\(([A-Za-z0-9_]+), *([A-Za-z0-9_]+)\\).*" "\\2.\\3" id "${c}")
          add_test(NAME ${T_NAME}.${id}
                   COMMAND ${T_WRAPPER} ${WINE_RUN} $<TARGET_FILE:${T_NAME}> --gtest_filter=${id}
                   WORKING_DIRECTORY $<TARGET_FILE_DIR:${T_NAME}>)
          list(APPEND tests ${T_NAME}.${id})
        endforeach()
      endforeach()
    else()
      add_test(NAME ${T_NAME} COMMAND ${T_WRAPPER} ${WINE_RUN} $<TARGET_FILE:${T_NAME}>
               WORKING_DIRECTORY $<TARGET_FILE_DIR:${T_NAME}>)
      set(tests ${T_NAME})
    endif()
    set(labels wine)
    set(locks)
    if(T_XVFB)
      list(APPEND labels xvfb)
      list(APPEND locks screen)
    endif()
    if(T_SINGLE_INSTANCE)
      list(APPEND locks single_instance_mutex)
    endif()
    set_tests_properties(${tests} PROPERTIES
      FIXTURES_REQUIRED wine_prefix
      LABELS "${labels}"
      TIMEOUT 180
      ENVIRONMENT "WINEPREFIX=${BUNDLE_WINEPREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
    if(T_RESOURCE_LOCK)
      list(APPEND locks ${T_RESOURCE_LOCK})
    endif()
    if(locks)
      set_tests_properties(${tests} PROPERTIES RESOURCE_LOCK "${locks}")
    endif()
  endif()
endfunction()

# add_wine_command_test(NAME n COMMAND exe args... [XVFB] [RESOURCE_LOCK names...]): a non-gtest program run under
# wine64 in the test prefix; XVFB and RESOURCE_LOCK as for add_wine_gtest.
function(add_wine_command_test)
  cmake_parse_arguments(T "XVFB" "NAME" "COMMAND;RESOURCE_LOCK" ${ARGN})
  if(BUNDLE_TEST_BUILD)
    add_test(NAME ${T_NAME} COMMAND ${WINE_RUN} ${T_COMMAND})
    set(labels wine)
    set(locks ${T_RESOURCE_LOCK})
    if(T_XVFB)
      list(APPEND labels xvfb)
      list(APPEND locks screen)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES
      FIXTURES_REQUIRED wine_prefix LABELS "${labels}" TIMEOUT 180
      ENVIRONMENT "WINEPREFIX=${BUNDLE_WINEPREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
    if(locks)
      set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${locks}")
    endif()
  endif()
endfunction()
