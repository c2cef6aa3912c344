# Tests: tests/<Area>/ mirrors src/<Area>/. Each area's tests form one executable, built natively (under
# the sanitizers) from the portable tests, and for Windows from the portable and the Win32/ tests
# together, run under Wine by ctest. Few executables keep the Wine start-up cost down.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

if(WIN32)
  file(GLOB_RECURSE _harness_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/Harness/*.cpp)
  # Object files, not an archive: the case watchdog joins each program by its static registration alone.
  add_library(vn_harness OBJECT ${_harness_sources})
  target_include_directories(vn_harness PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(vn_harness PUBLIC vn_platform GTest::gtest)
  # Programs the tests start in place of ones that cannot be had here (tests/StandIns/).
  add_executable(VantrelAutoHotkeyStandIn ${CMAKE_SOURCE_DIR}/tests/StandIns/AutoHotkeyStandIn.cpp)
  add_executable(VantrelConsoleHelper ${CMAKE_SOURCE_DIR}/tests/StandIns/ConsoleHelper.cpp)
  target_link_options(VantrelConsoleHelper PRIVATE -municode)
  add_executable(VantrelWindowHelper WIN32 ${CMAKE_SOURCE_DIR}/tests/StandIns/WindowHelper.cpp)
  target_link_options(VantrelWindowHelper PRIVATE -municode)
  # The plugin the plugin host tests start, in both subsystems: the host shows a GUI one differently.
  add_executable(VantrelPluginPeer ${CMAKE_SOURCE_DIR}/tests/StandIns/PluginPeer.cpp)
  add_executable(VantrelPluginPeerGui WIN32 ${CMAKE_SOURCE_DIR}/tests/StandIns/PluginPeer.cpp)
  target_compile_definitions(VantrelPluginPeerGui PRIVATE VN_PEER_GUI)
  foreach(_peer VantrelPluginPeer VantrelPluginPeerGui)
    target_include_directories(${_peer} PRIVATE ${CMAKE_SOURCE_DIR}/tests/StandIns)
    target_link_options(${_peer} PRIVATE -municode)
  endforeach()
  # The configuration window program, which the end-to-end tests copy beside Vantrel.exe as Vantrel.UI.exe;
  # its version resource is the program's own version (Resources/Version.h, generated).
  add_executable(VantrelConfigWindowStandIn WIN32 ${CMAKE_SOURCE_DIR}/tests/StandIns/ConfigWindowStandIn.cpp
                 ${CMAKE_SOURCE_DIR}/tests/StandIns/ConfigWindowStandIn.rc)
  target_include_directories(VantrelConfigWindowStandIn PRIVATE ${VN_GENERATED_DIR})
  target_link_options(VantrelConfigWindowStandIn PRIVATE -municode)
  # The plugin channel's latency with the test plugin at the other end, run by hand under Wine (not a test).
  add_executable(vn_bench_plugin_latency EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/Win32/plugin_channel_latency.cpp)
  target_link_libraries(vn_bench_plugin_latency PRIVATE vn_platform)
  target_link_options(vn_bench_plugin_latency PRIVATE -municode)
  add_dependencies(vn_bench_plugin_latency VantrelPluginPeer)
  # A script command's round trip through the plugin supervisor to the test plugin, run by hand under Wine.
  add_executable(vn_bench_plugin_commands EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/Win32/plugin_command_latency.cpp)
  target_include_directories(vn_bench_plugin_commands PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  target_link_libraries(vn_bench_plugin_commands PRIVATE vn_platform)
  target_link_options(vn_bench_plugin_commands PRIVATE -municode)
  add_dependencies(vn_bench_plugin_commands VantrelPluginPeer)
endif()

# Under Wine every test program runs on a desktop of its own (scripts/wine-run.sh), so they all run side
# by side. The long ones are split into entries of well under a minute each: <name>_shard<i> runs the
# i-th of n parts of its filter's suites (tests/Harness/TestMain.cpp splits them, each suite whole).
function(vn_add_test_entry _name _shards)
  if(_shards LESS_EQUAL 1)
    add_test(NAME ${_name} COMMAND ${ARGN})
    set(_names ${_name})
  else()
    set(_names)
    math(EXPR _last "${_shards} - 1")
    foreach(_i RANGE ${_last})
      add_test(NAME ${_name}_shard${_i} COMMAND ${ARGN})
      set_property(TEST ${_name}_shard${_i} APPEND PROPERTY ENVIRONMENT "VN_TEST_SHARDS=${_shards}" "VN_TEST_SHARD=${_i}")
      list(APPEND _names ${_name}_shard${_i})
    endforeach()
    # The shards are the long entries: ctest starts them first, so that none is left to run alone at the
    # end of a run with no timings of an earlier one.
    set_tests_properties(${_names} PROPERTIES COST 100)
  endif()
  set_tests_properties(${_names} PROPERTIES TIMEOUT 300)
endfunction()

# How many entries each Windows test program is split into, from its cases' time under Wine.
set(VN_WINDOWS_SHARDS_App 6)
set(VN_WINDOWS_SHARDS_Builtins 3)
set(VN_WINDOWS_SHARDS_Storage 4)
set(VN_WINDOWS_SHARDS_Plugins 2)
# Its session and password cases derive keys at full strength (600,000 rounds), about a second each here.
set(VN_WINDOWS_SHARDS_ConfigWindow 6)
# The native programs whose cases take longest under the sanitizers, split the same way.
set(VN_NATIVE_SHARDS_Builtins 5)
set(VN_NATIVE_SHARDS_Storage 2)
set(VN_NATIVE_SHARDS_Scripting 2)

function(vn_add_windows_tests _area _target)
  set(_shards 1)
  if(DEFINED VN_WINDOWS_SHARDS_${_area})
    set(_shards ${VN_WINDOWS_SHARDS_${_area}})
  endif()
  if(_area STREQUAL "Builtins")
    vn_add_test_entry(${_target} ${_shards} ${_target} --gtest_brief=1 --gtest_filter=-InputBuiltinsWin32.*:AudioRig*:AudioNoServer*)
    # The real keyboard and mouse cases in a process of their own: windows the window cases brought to
    # the front before them in the same run could keep the focus from their edit control.
    vn_add_test_entry(${_target}_input 1 ${_target} --gtest_brief=1 --gtest_filter=InputBuiltinsWin32.*)
    # The sound cases with a sound server of their own, which the script starts and stops.
    vn_add_test_entry(${_target}_audio 1 ${CMAKE_SOURCE_DIR}/scripts/with-audio-rig.sh $<TARGET_FILE:${_target}>
                      --gtest_brief=1 --gtest_filter=AudioRigWin32.*)
    set_tests_properties(${_target}_audio PROPERTIES RESOURCE_LOCK audio_rig)
    vn_add_test_entry(${_target}_no_sound_server 1 ${_target} --gtest_brief=1 --gtest_filter=AudioNoServerWin32.*)
    set_property(TEST ${_target}_no_sound_server APPEND PROPERTY ENVIRONMENT
                 "PULSE_SERVER=unix:/nonexistent/vantrel-no-server" "VN_AUDIO_NO_SERVER=1")
  elseif(_area STREQUAL "App")
    vn_add_test_entry(${_target} ${_shards} ${_target} --gtest_brief=1 --gtest_filter=-AudioProgram.*:CaptureProgram.*:CapturePreviewWindow.*)
    # The capture previews' double-clicks in a process of their own: after the cases that start the
    # controller in the shared process, the second press of a double-click reaches no window there.
    vn_add_test_entry(${_target}_capture 1 ${_target} --gtest_brief=1 --gtest_filter=CaptureProgram.*:CapturePreviewWindow.*)
    vn_add_test_entry(${_target}_audio 1 ${CMAKE_SOURCE_DIR}/scripts/with-audio-rig.sh $<TARGET_FILE:${_target}>
                      --gtest_brief=1 --gtest_filter=AudioProgram.*)
    set_tests_properties(${_target}_audio PROPERTIES RESOURCE_LOCK audio_rig)
  else()
    vn_add_test_entry(${_target} ${_shards} ${_target} --gtest_brief=1)
  endif()
endfunction()

file(GLOB _test_areas LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/tests/*)
foreach(_dir IN LISTS _test_areas)
  if(NOT IS_DIRECTORY ${_dir})
    continue()
  endif()
  get_filename_component(_area ${_dir} NAME)
  if(_area STREQUAL "Harness" OR _area STREQUAL "Data" OR _area STREQUAL "StandIns")
    continue()
  endif()
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${_dir}/*.cpp)
  set(_portable ${_sources})
  list(FILTER _portable EXCLUDE REGEX "/Win32/")
  set(_win32 ${_sources})
  list(FILTER _win32 INCLUDE REGEX "/Win32/")
  string(TOLOWER ${_area} _lower)
  set(_target vn_tests_${_lower})
  if(WIN32)
    file(GLOB_RECURSE _rc CONFIGURE_DEPENDS ${_dir}/*.rc)
    set(_all ${_portable} ${_rc})
  else()
    set(_all ${_portable})
  endif()
  if(NOT _all AND NOT (WIN32 AND _win32))
    continue()
  endif()
  add_executable(${_target} ${_all})
  target_include_directories(${_target} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(WIN32)
    target_link_libraries(${_target} PRIVATE vn_platform GTest::gtest GTest::gmock)  # main: tests/Harness
  else()
    target_link_libraries(${_target} PRIVATE vn_platform GTest::gtest_main GTest::gmock)
  endif()
  # The test programs compile with the same options, so one precompiled header serves them all (each
  # takes about twenty seconds to make).
  if(WIN32)
    if(NOT _pch_portable_tests)
      target_precompile_headers(${_target} PRIVATE <gtest/gtest.h> ${VN_PRECOMPILED_STD})
      set(_pch_portable_tests ${_target})
    else()
      target_precompile_headers(${_target} REUSE_FROM ${_pch_portable_tests})
    endif()
  endif()
  if(WIN32 AND _win32)
    # The Win32 cases compile apart with <windows.h> precompiled too; the portable ones must never see
    # its macros (near, far, small, ...), as in the native build.
    add_library(${_target}_win32 OBJECT ${_win32})
    target_include_directories(${_target}_win32 PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${_target}_win32 PRIVATE vn_platform GTest::gtest GTest::gmock vn_harness)
    if(NOT _pch_win32_tests)
      target_precompile_headers(${_target}_win32 PRIVATE <windows.h> <gtest/gtest.h> ${VN_PRECOMPILED_STD})
      set(_pch_win32_tests ${_target}_win32)
    else()
      target_precompile_headers(${_target}_win32 REUSE_FROM ${_pch_win32_tests})
    endif()
    target_sources(${_target} PRIVATE $<TARGET_OBJECTS:${_target}_win32>)
  endif()
  if(WIN32)
    target_link_libraries(${_target} PRIVATE vn_harness)
    # End-to-end cases start the real program from beside the test executable.
    add_dependencies(${_target} Vantrel VantrelAutoHotkeyStandIn VantrelConsoleHelper VantrelWindowHelper
                     VantrelPluginPeer VantrelPluginPeerGui VantrelConfigWindowStandIn)
  endif()
  if(WIN32)
    vn_add_windows_tests(${_area} ${_target})
  elseif(DEFINED VN_NATIVE_SHARDS_${_area})
    # GoogleTest's own split, case by case; a suite's set-up runs in each shard that has one of its cases.
    math(EXPR _last "${VN_NATIVE_SHARDS_${_area}} - 1")
    foreach(_i RANGE ${_last})
      add_test(NAME ${_target}_shard${_i} COMMAND ${_target} --gtest_brief=1)
      set_tests_properties(${_target}_shard${_i} PROPERTIES TIMEOUT 600 ENVIRONMENT
                           "GTEST_TOTAL_SHARDS=${VN_NATIVE_SHARDS_${_area}};GTEST_SHARD_INDEX=${_i}")
    endforeach()
  else()
    add_test(NAME ${_target} COMMAND ${_target} --gtest_brief=1)
    set_tests_properties(${_target} PROPERTIES TIMEOUT 600)
  endif()
endforeach()

# Native extras: libFuzzer targets (clang) and benchmarks (an optimised build of their own).
if(NOT WIN32 AND VN_BUILD_FUZZERS)
  file(GLOB _fuzzers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
  foreach(_src IN LISTS _fuzzers)
    get_filename_component(_name ${_src} NAME_WE)
    add_executable(fuzz_${_name} ${_src})
    target_link_libraries(fuzz_${_name} PRIVATE vn_platform)
    target_compile_options(fuzz_${_name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${_name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()
if(NOT WIN32 AND VN_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
  file(GLOB _benches CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  if(_benches)
    add_executable(vn_bench ${_benches})
    target_link_libraries(vn_bench PRIVATE vn_platform benchmark::benchmark_main)
  endif()
endif()

if(NOT WIN32)
  # The floors of src/: no file includes a folder above its own. The second test plants an upward
  # include in a small tree of its own and expects the check to name that line and no other.
  add_test(NAME vn_include_floors
           COMMAND ${CMAKE_COMMAND} -DVN_SOURCE_ROOT=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludeFloors.cmake)
  add_test(NAME vn_include_floors_names_an_upward_include
           COMMAND ${CMAKE_COMMAND} -DVN_SOURCE_ROOT=${CMAKE_SOURCE_DIR}/tests/Data/IncludeFloors/src
                   -P ${CMAKE_SOURCE_DIR}/cmake/CheckIncludeFloors.cmake)
  set_tests_properties(vn_include_floors_names_an_upward_include PROPERTIES
    PASS_REGULAR_EXPRESSION "Base/Text/Planted.h:3: Base may not include App/Shell/Top.h"
    FAIL_REGULAR_EXPRESSION "Clean.h:|Top.h:")

  # The documentation rows and the translation files are checked at compile time. These compile planted
  # files on their own: as planted they build, and each broken variant fails with the check's message.
  # A file without a folder is one of tests/Data/DocumentationChecks.
  function(vn_add_compile_check _name _file _define _pass)
    if(NOT _file MATCHES "/")
      set(_file DocumentationChecks/${_file})
    endif()
    add_test(NAME ${_name}
             COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -I${CMAKE_SOURCE_DIR}/src ${_define}
                     ${CMAKE_SOURCE_DIR}/tests/Data/${_file})
    if(_pass STREQUAL "")
      set_tests_properties(${_name} PROPERTIES FAIL_REGULAR_EXPRESSION "error")
    else()
      set_tests_properties(${_name} PROPERTIES PASS_REGULAR_EXPRESSION "${_pass}")
    endif()
  endfunction()
  vn_add_compile_check(vn_doc_rows_planted_row_builds PlantedBuiltinRow.cpp -DVN_PLANT_NOTHING "")
  vn_add_compile_check(vn_doc_rows_refuse_a_row_without_texts PlantedBuiltinRow.cpp
                       -DVN_PLANT_ROW_WITHOUT_TEXTS "PlantedBuiltinRow.cpp:[0-9:]+ error: (too few arguments|macro .* requires)")
  vn_add_compile_check(vn_doc_rows_refuse_a_parameter_without_text PlantedBuiltinRow.cpp
                       -DVN_PLANT_PARAMETER_WITHOUT_TEXT "WindowPlanted: one VN_PARAM per parameter letter")
  vn_add_compile_check(vn_doc_translations_planted_file_builds PlantedTranslations.cpp -DVN_PLANT_NOTHING "")
  vn_add_compile_check(vn_doc_translations_refuse_an_unused_id PlantedTranslations.cpp
                       -DVN_PLANT_UNUSED_ID "planted: a translation's id is no documentation id in use")
  vn_add_compile_check(vn_doc_translations_refuse_a_repeated_id PlantedTranslations.cpp
                       -DVN_PLANT_REPEATED_ID "planted: translation ids must ascend, each id once")
  vn_add_compile_check(vn_doc_translations_refuse_an_empty_text PlantedTranslations.cpp
                       -DVN_PLANT_EMPTY_TEXT "planted: a translation is empty or longer than 2,047 UTF-16 units")
  vn_add_compile_check(vn_doc_translations_refuse_a_lost_insert PlantedTranslations.cpp
                       -DVN_PLANT_LOST_INSERT "planted: a translation's inserts, printf specifiers, line breaks or & keys differ")
  vn_add_compile_check(vn_doc_translations_refuse_a_stale_fingerprint PlantedTranslations.cpp
                       -DVN_PLANT_STALE_FINGERPRINT "planted: a translation's fingerprint is stale")
  # A documentation text names the interface as its culture's program texts do: each plant leaves an
  # English name in a German text, and the check names that text's id.
  vn_add_compile_check(vn_doc_interface_names_planted_file_builds PlantedInterfaceNames.cpp -DVN_PLANT_NOTHING "")
  foreach(_case "ENGLISH_MENU_ITEM|10336" "ENGLISH_STOP_KEY|11904" "ENGLISH_TAB_NAME|15616")
    string(REPLACE "|" ";" _parts "${_case}")
    list(GET _parts 0 _define)
    list(GET _parts 1 _id)
    string(TOLOWER "${_define}" _lower)
    vn_add_compile_check(vn_doc_interface_names_refuse_an_${_lower} PlantedInterfaceNames.cpp -DVN_PLANT_${_define}
                         "FirstMisnamedDocIdIs<${_id},")
  endforeach()
  set(_planted TranslationChecks/PlantedProgramTranslations.cpp)
  vn_add_compile_check(vn_translations_planted_file_builds ${_planted} -DVN_PLANT_NOTHING "")
  foreach(_case
      "MISSING_ROW|must hold every string of Strings.def once"
      "REPEATED_ROW|must hold every string of Strings.def once"
      "WRONG_ID|a translation's id is not the id of its name"
      "EMPTY_TEXT|a translation is empty"
      "STALE_FINGERPRINT|a translation's fingerprint is stale"
      "MISSING_INSERT|a translation's %1..%9 inserts differ"
      "PRINTF_ORDER|a translation's printf specifiers differ"
      "LINE_BREAKS|another number of line breaks"
      "ACCESS_KEY|another number of & keys")
    string(REPLACE "|" ";" _parts "${_case}")
    list(GET _parts 0 _define)
    list(GET _parts 1 _message)
    string(TOLOWER "${_define}" _lower)
    vn_add_compile_check(vn_translations_refuse_${_lower} ${_planted} -DVN_PLANT_${_define} "planted: .*${_message}")
  endforeach()
endif()

if(WIN32)
  # The builtins that follow the user's locale, once more in each locale the stand-in presets imitate:
  # Wine takes the user locale from LC_ALL when the process starts, and under one wineserver that locale
  # is shared, so each entry's own desktop (its own wineserver) keeps it to that entry.
  foreach(_locale en-US de-DE fr-FR hi-IN tr-TR)
    string(REPLACE "-" "_" _posix ${_locale})
    add_test(NAME vn_tests_builtins_${_locale} COMMAND vn_tests_builtins --gtest_brief=1 --gtest_filter=*InLocale*)
    set_tests_properties(vn_tests_builtins_${_locale} PROPERTIES TIMEOUT 300
                         ENVIRONMENT "LC_ALL=${_posix}.UTF-8;VN_TEST_LOCALE=${_locale}")
  endforeach()
  # The program in three of its other languages, with Wine's user language taken from LC_ALL: the seed of
  # a first start and the second copy's box (on its own desktop, as every entry is).
  foreach(_locale de-DE ja-JP ar-SA)
    string(REPLACE "-" "_" _posix ${_locale})
    add_test(NAME vn_tests_app_${_locale} COMMAND vn_tests_app --gtest_brief=1 --gtest_filter=*InLocale*)
    set_tests_properties(vn_tests_app_${_locale} PROPERTIES TIMEOUT 300
                         ENVIRONMENT "LC_ALL=${_posix}.UTF-8;VN_TEST_LOCALE=${_locale}")
  endforeach()
  # The DateTime builtins in a zone with daylight-saving time. Wine takes the zone from TZ when a process
  # starts (TZ set inside a process reaches neither it nor its children), so the entry sets it; English
  # (United States) for the styles and patterns.
  add_test(NAME vn_tests_builtins_new_york COMMAND vn_tests_builtins --gtest_brief=1 --gtest_filter=*NewYork*)
  set_tests_properties(vn_tests_builtins_new_york PROPERTIES TIMEOUT 300
                       ENVIRONMENT "TZ=America/New_York;LC_ALL=en_US.UTF-8")

  # Wine ends a process that crashes after main returned with exit code 0; the test runner must fail it.
  add_executable(VantrelExitCrashProbe ${CMAKE_SOURCE_DIR}/tests/StandIns/ExitCrashProbe.cpp)
  add_test(NAME vn_wine_run_fails_a_crash_at_exit COMMAND VantrelExitCrashProbe)
  set_tests_properties(vn_wine_run_fails_a_crash_at_exit PROPERTIES
                       PASS_REGULAR_EXPRESSION "wine-run: a process crashed" TIMEOUT 60)

  # The program must run with nothing beside it: only system DLLs may be imported.
  add_test(NAME vn_exe_imports_only_system_dlls
           COMMAND sh -c "x86_64-w64-mingw32-objdump -p \"${CMAKE_BINARY_DIR}/bin/Vantrel.exe\" | grep 'DLL Name' | grep -i -E 'libstdc|libgcc|libwinpthread|pcre2' && exit 1 || exit 0")
endif()

if(WIN32)
  # The serial cases on a socat pseudo-terminal pair that the test prefix knows as COM7 and COM8
  # (scripts/serial-rig.sh makes it and can pull its plug); in the plain runs they skip themselves. The
  # pair is one for the whole build tree: one entry at a time.
  add_test(NAME vn_tests_builtins_serial_rig
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/serial-rig.sh $<TARGET_FILE:vn_tests_builtins> --gtest_brief=1
                   --gtest_filter=SerialRig.*)
  add_test(NAME vn_tests_app_serial_rig
           COMMAND ${CMAKE_SOURCE_DIR}/scripts/serial-rig.sh $<TARGET_FILE:vn_tests_app> --gtest_brief=1
                   --gtest_filter=ScriptServicesProgram.*)
  set_tests_properties(vn_tests_builtins_serial_rig PROPERTIES TIMEOUT 300 RESOURCE_LOCK serial_rig)
  set_tests_properties(vn_tests_app_serial_rig PROPERTIES TIMEOUT 300 RESOURCE_LOCK serial_rig)
endif()
