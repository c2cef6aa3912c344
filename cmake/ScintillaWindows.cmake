# The script editor's component for the Windows build: Debian's scite source package holds Scintilla and
# Lexilla, cross-built once into the dependency folder (VN_DEPS_DIR) with their own makefiles (no patch). Scintilla.dll,
# Lexilla.dll and both licence files go beside Vantrel.exe and the test programs; the program loads the
# DLLs at run time by full path, so nothing links against them. A later configure finds them built.
set(VN_SCINTILLA_ROOT ${VN_DEPS_DIR}/scintilla)
set(VN_SCINTILLA_DLL ${VN_SCINTILLA_ROOT}/src/scintilla/bin/Scintilla.dll)
set(VN_LEXILLA_DLL ${VN_SCINTILLA_ROOT}/src/lexilla/bin/lexilla.dll)

if(NOT EXISTS ${VN_SCINTILLA_DLL} OR NOT EXISTS ${VN_LEXILLA_DLL})
  file(MAKE_DIRECTORY ${VN_SCINTILLA_ROOT})
  file(GLOB _orig ${VN_SCINTILLA_ROOT}/scite_*.orig.tar.*)
  if(NOT _orig)
    message(STATUS "Fetching Debian's scite source package")
    execute_process(COMMAND apt-get source --download-only scite
                    WORKING_DIRECTORY ${VN_SCINTILLA_ROOT} RESULT_VARIABLE _rc OUTPUT_QUIET)
    file(GLOB _orig ${VN_SCINTILLA_ROOT}/scite_*.orig.tar.*)
    if(NOT _rc EQUAL 0 OR NOT _orig)
      message(FATAL_ERROR "apt-get source scite failed: run scripts/setup.sh first (it enables deb-src)")
    endif()
  endif()
  list(GET _orig 0 _orig)
  file(REMOVE_RECURSE ${VN_SCINTILLA_ROOT}/src)
  file(MAKE_DIRECTORY ${VN_SCINTILLA_ROOT}/src)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${_orig} WORKING_DIRECTORY ${VN_SCINTILLA_ROOT}/src)
  set(_t x86_64-w64-mingw32)
  set(_tools CXX=${_t}-g++-posix AR=${_t}-ar RANLIB=${_t}-ranlib WINDRES=${_t}-windres)
  cmake_host_system_information(RESULT _cores QUERY NUMBER_OF_LOGICAL_CORES)
  message(STATUS "Cross-building Scintilla and Lexilla")
  execute_process(COMMAND make -j${_cores} -C ${VN_SCINTILLA_ROOT}/src/scintilla/win32 ${_tools}
                  RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
  if(_rc EQUAL 0)
    execute_process(COMMAND make -j${_cores} -C ${VN_SCINTILLA_ROOT}/src/lexilla/src ${_tools} windir=1 "CXXFLAGS=-static -s"
                    RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_QUIET)
  endif()
  if(NOT _rc EQUAL 0 OR NOT EXISTS ${VN_SCINTILLA_DLL} OR NOT EXISTS ${VN_LEXILLA_DLL})
    message(FATAL_ERROR "Cross-building Scintilla and Lexilla failed")
  endif()
endif()

# The editor's message numbers and notification records, for the one file that talks to the component.
set(VN_SCINTILLA_INCLUDE ${VN_SCINTILLA_ROOT}/src/scintilla/include)

file(MAKE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
file(COPY_FILE ${VN_SCINTILLA_DLL} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Scintilla.dll ONLY_IF_DIFFERENT)
file(COPY_FILE ${VN_LEXILLA_DLL} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Lexilla.dll ONLY_IF_DIFFERENT)
file(COPY_FILE ${VN_SCINTILLA_ROOT}/src/scintilla/License.txt ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Scintilla.License.txt ONLY_IF_DIFFERENT)
file(COPY_FILE ${VN_SCINTILLA_ROOT}/src/lexilla/License.txt ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/Lexilla.License.txt ONLY_IF_DIFFERENT)
