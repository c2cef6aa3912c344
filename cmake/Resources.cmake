# String tables, version information, manifest and pictures of the Windows build.
set(VN_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(GLOB VN_STRING_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/Resources/Strings/*.def
     ${CMAKE_SOURCE_DIR}/src/Resources/Strings/Docs/*.def)
# The English documentation texts stand in the rows of the builtins and the named constants.
list(APPEND VN_STRING_SOURCES ${CMAKE_SOURCE_DIR}/src/Scripting/Builtins/Builtins.def
     ${CMAKE_SOURCE_DIR}/src/Scripting/Constants.def)
set(VN_STRING_RC ${VN_GENERATED_DIR}/strings.rc)
# The program's version, for the version resource and for the code (Resources/Version.h).
configure_file(${CMAKE_SOURCE_DIR}/src/Resources/Version.h.in ${VN_GENERATED_DIR}/Resources/Version.h @ONLY)
target_include_directories(vn_portable PUBLIC ${VN_GENERATED_DIR})

if(WIN32)
  add_custom_command(
    OUTPUT ${VN_STRING_RC}
    COMMAND ${CMAKE_COMMAND} -DSTRINGS_DIR=${CMAKE_SOURCE_DIR}/src/Resources/Strings -DOUT=${VN_STRING_RC}
            -P ${CMAKE_SOURCE_DIR}/cmake/GenerateStringTable.cmake
    DEPENDS ${VN_STRING_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/GenerateStringTable.cmake
    COMMENT "Generating the string tables")
  add_custom_target(vn_string_table DEPENDS ${VN_STRING_RC})
  set_source_files_properties(${VN_STRING_RC} PROPERTIES GENERATED TRUE)

  set(VN_SPLASH_PICTURES ${CMAKE_SOURCE_DIR}/src/Resources/Splash/SplashLight.png
                         ${CMAKE_SOURCE_DIR}/src/Resources/Splash/SplashDark.png)
  file(GLOB VN_TRAY_ICONS ${CMAKE_SOURCE_DIR}/src/Resources/Tray/*.ico ${CMAKE_SOURCE_DIR}/src/Resources/Toolbar/*.ico)
  list(APPEND VN_SPLASH_PICTURES ${VN_TRAY_ICONS} ${CMAKE_SOURCE_DIR}/src/Resources/ToolbarIcons.rc)
  # The dialogs' Manrope faces come from Debian's fonts-manrope package, read where it installs them.
  set(VN_MANROPE_DIR /usr/share/fonts/truetype/manrope CACHE PATH "Folder of Manrope-Regular/SemiBold/ExtraBold.ttf")
  set(VN_DIALOG_RESOURCES ${CMAKE_SOURCE_DIR}/src/Resources/DialogResources.rc
                          ${CMAKE_SOURCE_DIR}/src/Resources/License/LicenseTerms.txt)
  set(_manrope_flags "")
  if(EXISTS ${VN_MANROPE_DIR}/Manrope-Regular.ttf AND EXISTS ${VN_MANROPE_DIR}/Manrope-SemiBold.ttf
     AND EXISTS ${VN_MANROPE_DIR}/Manrope-ExtraBold.ttf)
    set(_manrope_flags "-DVN_HAVE_MANROPE -I${VN_MANROPE_DIR}")
    list(APPEND VN_DIALOG_RESOURCES ${VN_MANROPE_DIR}/Manrope-Regular.ttf ${VN_MANROPE_DIR}/Manrope-SemiBold.ttf
                                    ${VN_MANROPE_DIR}/Manrope-ExtraBold.ttf)
  else()
    message(WARNING "fonts-manrope is not installed: the dialogs will use the configured UI face")
  endif()
  set(VN_RESOURCE_FILES ${CMAKE_SOURCE_DIR}/src/Resources/Vantrel.rc)
  set_source_files_properties(${VN_RESOURCE_FILES} PROPERTIES
    OBJECT_DEPENDS "${VN_STRING_RC};${CMAKE_SOURCE_DIR}/src/Resources/Vantrel.manifest;${VN_SPLASH_PICTURES};${VN_DIALOG_RESOURCES}")
  # windres reads UTF-8 and finds the generated table and the manifest through these folders.
  set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -c 65001 -I${VN_GENERATED_DIR} -I${CMAKE_SOURCE_DIR}/src/Resources -I${CMAKE_SOURCE_DIR}/src ${_manrope_flags}")
endif()
