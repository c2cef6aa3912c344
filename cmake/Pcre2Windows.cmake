# PCRE2 for the Windows build: Debian's own source package, cross-built once into the dependency folder (VN_DEPS_DIR) as a
# static 16-bit library with JIT. A later configure finds the installed library and does nothing.
set(VN_PCRE2_ROOT ${VN_DEPS_DIR}/pcre2)
set(VN_PCRE2_PREFIX ${VN_PCRE2_ROOT}/install)
set(VN_PCRE2_LIB ${VN_PCRE2_PREFIX}/lib/libpcre2-16.a)

if(NOT EXISTS ${VN_PCRE2_LIB})
  file(MAKE_DIRECTORY ${VN_PCRE2_ROOT})
  file(GLOB _orig ${VN_PCRE2_ROOT}/pcre2_*.orig.tar.*)
  if(NOT _orig)
    message(STATUS "Fetching Debian's pcre2 source package")
    execute_process(COMMAND apt-get source --download-only pcre2
                    WORKING_DIRECTORY ${VN_PCRE2_ROOT} RESULT_VARIABLE _rc OUTPUT_QUIET)
    file(GLOB _orig ${VN_PCRE2_ROOT}/pcre2_*.orig.tar.*)
    if(NOT _rc EQUAL 0 OR NOT _orig)
      message(FATAL_ERROR "apt-get source pcre2 failed: run scripts/setup.sh first (it enables deb-src)")
    endif()
  endif()
  list(GET _orig 0 _orig)
  file(REMOVE_RECURSE ${VN_PCRE2_ROOT}/src)
  file(MAKE_DIRECTORY ${VN_PCRE2_ROOT}/src)
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${_orig} WORKING_DIRECTORY ${VN_PCRE2_ROOT}/src)
  file(GLOB _srcdir LIST_DIRECTORIES true ${VN_PCRE2_ROOT}/src/pcre2-*)
  message(STATUS "Cross-building PCRE2 (16-bit, static, JIT) from ${_srcdir}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${_srcdir} -B ${VN_PCRE2_ROOT}/build -G "${CMAKE_GENERATOR}"
            -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_INSTALL_PREFIX=${VN_PCRE2_PREFIX}
            -DPCRE2_BUILD_PCRE2_8=OFF -DPCRE2_BUILD_PCRE2_16=ON -DPCRE2_BUILD_PCRE2_32=OFF
            -DPCRE2_BUILD_TESTS=OFF -DPCRE2_BUILD_PCRE2GREP=OFF -DBUILD_SHARED_LIBS=OFF
            -DPCRE2_SUPPORT_JIT=ON
    RESULT_VARIABLE _rc OUTPUT_QUIET)
  if(_rc EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${VN_PCRE2_ROOT}/build --target install --parallel
                    RESULT_VARIABLE _rc OUTPUT_QUIET)
  endif()
  if(NOT _rc EQUAL 0 OR NOT EXISTS ${VN_PCRE2_LIB})
    message(FATAL_ERROR "Cross-building PCRE2 failed")
  endif()
endif()

add_library(pcre2_16 STATIC IMPORTED GLOBAL)
set_target_properties(pcre2_16 PROPERTIES IMPORTED_LOCATION ${VN_PCRE2_LIB})
target_include_directories(pcre2_16 INTERFACE ${VN_PCRE2_PREFIX}/include)
target_compile_definitions(pcre2_16 INTERFACE PCRE2_CODE_UNIT_WIDTH=16 PCRE2_STATIC)
