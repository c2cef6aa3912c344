# Writes the resource script of the string tables. Runs with cmake -P at build time:
#   -DSTRINGS_DIR=<src/Resources/Strings> -DOUT=<generated strings.rc>
# English: the program texts of Strings.def and the documentation texts written in the rows of
# src/Scripting/Builtins/Builtins.def and src/Scripting/Constants.def, each at its id. Each other
# language: its program texts (<culture>.def) and its documentation translations (Docs/<culture>.def).
# A language whose files have no entry yet gets no table, so its texts come through the English
# fallback. The rows are expanded by the resource compiler's preprocessor with the macros below.
# Resource scripts write a quote inside a string as "", C++ as \": the copies made here are converted.

# The language ids as numbers (LANG_*, SUBLANG_*): the resource compiler's own header lacks some names,
# SUBLANG_JAPANESE_JAPAN and SUBLANG_RUSSIAN_RUSSIA among them.
set(_langs
  "en-US|0x09|0x01"
  "ar-SA|0x01|0x01"
  "de-DE|0x07|0x01"
  "fr-FR|0x0C|0x01"
  "ja-JP|0x11|0x01"
  "ko-KR|0x12|0x01"
  "pt-BR|0x16|0x01"
  "ru-RU|0x19|0x01"
  "zh-CN|0x04|0x02"
  "es-MX|0x0A|0x02")

get_filename_component(_outdir ${OUT} DIRECTORY)
get_filename_component(_source_dir ${STRINGS_DIR}/../.. ABSOLUTE)

# A C string's \\ stays as it is; its \" becomes "". The copies' contents are summed into the
# resource script, so that a changed text changes the script and the resources are compiled again.
set(_copied "")
function(vn_copy_for_rc _file _copy)
  file(READ ${_file} _text)
  string(REPLACE "\\\\" "@VN_BACKSLASH_PAIR@" _text "${_text}")
  string(REPLACE "\\\"" "\"\"" _text "${_text}")
  string(REPLACE "@VN_BACKSLASH_PAIR@" "\\\\" _text "${_text}")
  set(_old_copy "")
  if(EXISTS ${_outdir}/${_copy})
    file(READ ${_outdir}/${_copy} _old_copy)
  endif()
  if(NOT _old_copy STREQUAL _text)
    file(WRITE ${_outdir}/${_copy} "${_text}")
  endif()
  string(SHA256 _sum "${_text}")
  set(_copied "${_copied} ${_copy}:${_sum}" PARENT_SCOPE)
endfunction()

# The English documentation: a builtin's texts from id 8192 + 32 * text number (description, result,
# then one per parameter, counted by the chain of parameter macros); a constant's at its stated id.
set(_docs "#define VN_DOC_TEXT_ID(number, k) 8192 + 32 * number + k\n#define VN_PARAM(name, text) text\n")
string(APPEND _docs "#define VN_BUILTIN(name, types, result, flag, number, description, resultText, ...) VN_DOC_TEXT_ID(number, 0), description VN_DOC_TEXT_ID(number, 1), resultText __VA_OPT__(VN_DOC_PARAMETER_2(number, __VA_ARGS__))\n")
foreach(_k RANGE 2 30)
  math(EXPR _next "${_k} + 1")
  string(APPEND _docs "#define VN_DOC_PARAMETER_${_k}(number, text, ...) VN_DOC_TEXT_ID(number, ${_k}), text __VA_OPT__(VN_DOC_PARAMETER_${_next}(number, __VA_ARGS__))\n")
endforeach()
string(APPEND _docs "#define VN_DOC_PARAMETER_31(number, text) VN_DOC_TEXT_ID(number, 31), text\n")
string(APPEND _docs "#include \"docs.builtins.inc\"\n#undef VN_BUILTIN\n#undef VN_PARAM\n")
string(APPEND _docs "#define VN_CONSTANT_GROUP(group, id, documentsMembers, text) id, text\n#define VN_DOC_CONSTANT_MEMBER(id, text) id, text\n")
string(APPEND _docs "#define VN_CONSTANT(group, member, value, ...) __VA_OPT__(VN_DOC_CONSTANT_MEMBER(__VA_ARGS__))\n")
string(APPEND _docs "#include \"docs.constants.inc\"\n#undef VN_CONSTANT\n#undef VN_CONSTANT_GROUP\n")
vn_copy_for_rc(${_source_dir}/Scripting/Builtins/Builtins.def docs.builtins.inc)
vn_copy_for_rc(${_source_dir}/Scripting/Constants.def docs.constants.inc)
set(_rc "// Generated from src/Resources/Strings at build time. Do not edit.\n#pragma code_page(65001)\n#include <winresrc.h>\n")
foreach(_entry IN LISTS _langs)
  string(REPLACE "|" ";" _parts "${_entry}")
  list(GET _parts 0 _culture)
  list(GET _parts 1 _lang)
  list(GET _parts 2 _sublang)
  if(_culture STREQUAL "en-US")
    set(_file ${STRINGS_DIR}/Strings.def)
    set(_macro "VN_STRING(name, id, text)")
  else()
    set(_file ${STRINGS_DIR}/${_culture}.def)
    set(_macro "VN_TRANSLATION(name, id, fingerprint, text)")
  endif()
  set(_body "")
  if(EXISTS ${_file})
    file(READ ${_file} _text)
    if(_text MATCHES "(^|\n)(VN_STRING|VN_TRANSLATION)\\(")
      vn_copy_for_rc(${_file} strings.${_culture}.inc)
      string(REGEX REPLACE "\\(.*" "" _macro_name "${_macro}")
      string(APPEND _body "#define ${_macro} id, text\n#include \"strings.${_culture}.inc\"\n#undef ${_macro_name}\n")
    endif()
  endif()
  if(_culture STREQUAL "en-US")
    string(APPEND _body "${_docs}")
  elseif(EXISTS ${STRINGS_DIR}/Docs/${_culture}.def)
    file(READ ${STRINGS_DIR}/Docs/${_culture}.def _text)
    if(_text MATCHES "(^|\n)VN_DOC_TRANSLATION\\(")
      vn_copy_for_rc(${STRINGS_DIR}/Docs/${_culture}.def docs.${_culture}.inc)
      string(APPEND _body "#define VN_DOC_TRANSLATION(id, fingerprint, text) id, text\n#include \"docs.${_culture}.inc\"\n#undef VN_DOC_TRANSLATION\n")
    endif()
  endif()
  if(_body STREQUAL "")
    continue()
  endif()
  string(APPEND _rc "\nLANGUAGE ${_lang}, ${_sublang}\nSTRINGTABLE\nBEGIN\n${_body}END\n")
endforeach()

string(SHA256 _sum "${_copied}")
string(APPEND _rc "\n// Contents: ${_sum}\n")

# Rewrite only on change so an unchanged table does not relink the program.
if(EXISTS ${OUT})
  file(READ ${OUT} _old)
endif()
if(NOT _old STREQUAL _rc)
  file(WRITE ${OUT} "${_rc}")
endif()
