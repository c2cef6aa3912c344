# Writes the resource script of the string tables from Strings.def (English) and one file per other
# language (<culture>.def). Runs with cmake -P at build time:
#   -DSTRINGS_DIR=<src/Resources/Strings> -DOUT=<generated strings.rc>
# A language whose file has no entry yet gets no table, so its texts come through the English fallback.
# Resource scripts write a quote inside a string as "", C++ as \": the copies made here are converted.

set(_langs
  "en-US|LANG_ENGLISH|SUBLANG_ENGLISH_US"
  "ar-SA|LANG_ARABIC|SUBLANG_ARABIC_SAUDI_ARABIA"
  "de-DE|LANG_GERMAN|SUBLANG_GERMAN"
  "fr-FR|LANG_FRENCH|SUBLANG_FRENCH"
  "ja-JP|LANG_JAPANESE|SUBLANG_JAPANESE_JAPAN"
  "ko-KR|LANG_KOREAN|SUBLANG_KOREAN"
  "pt-BR|LANG_PORTUGUESE|SUBLANG_PORTUGUESE_BRAZILIAN"
  "ru-RU|LANG_RUSSIAN|SUBLANG_RUSSIAN_RUSSIA"
  "zh-CN|LANG_CHINESE|SUBLANG_CHINESE_SIMPLIFIED"
  "es-MX|LANG_SPANISH|SUBLANG_SPANISH_MEXICAN")

get_filename_component(_outdir ${OUT} DIRECTORY)
set(_rc "// Generated from src/Resources/Strings at build time. Do not edit.\n#pragma code_page(65001)\n#include <winresrc.h>\n")
foreach(_entry IN LISTS _langs)
  string(REPLACE "|" ";" _parts "${_entry}")
  list(GET _parts 0 _culture)
  list(GET _parts 1 _lang)
  list(GET _parts 2 _sublang)
  if(_culture STREQUAL "en-US")
    set(_file ${STRINGS_DIR}/Strings.def)
    set(_macro VN_STRING)
  else()
    set(_file ${STRINGS_DIR}/${_culture}.def)
    set(_macro VN_TRANSLATION)
  endif()
  if(NOT EXISTS ${_file})
    continue()
  endif()
  file(READ ${_file} _text)
  if(NOT _text MATCHES "(^|\n)(VN_STRING|VN_TRANSLATION)\\(")
    continue()
  endif()
  string(REPLACE "\\\"" "\"\"" _text "${_text}")
  file(WRITE ${_outdir}/strings.${_culture}.inc "${_text}")
  string(APPEND _rc "\nLANGUAGE ${_lang}, ${_sublang}\nSTRINGTABLE\nBEGIN\n#define ${_macro}(name, id, text) id, text\n#include \"strings.${_culture}.inc\"\n#undef ${_macro}\nEND\n")
endforeach()

# Rewrite only on change so an unchanged table does not relink the program.
if(EXISTS ${OUT})
  file(READ ${OUT} _old)
endif()
if(NOT _old STREQUAL _rc)
  file(WRITE ${OUT} "${_rc}")
endif()
