# Finds the seven built-in font files at configure time and embeds them into corvane_text.
# Font files are never committed: they come from installed packages (see find_fonts.py).
set(CORVANE_FONT_DIR ${CMAKE_CURRENT_BINARY_DIR}/fonts)
execute_process(
  COMMAND ${Python_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/find_fonts.py ${CORVANE_FONT_DIR}
  OUTPUT_VARIABLE font_listing
  ERROR_VARIABLE font_error
  RESULT_VARIABLE font_status)
if(NOT font_status EQUAL 0)
  message(FATAL_ERROR "A built-in font is missing: ${font_error}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/find_fonts.py)

# One .incbin per face in a generated source: no bytes pass through the compiler front end.
string(REPLACE "\n" ";" font_lines "${font_listing}")
set(font_asm "")
set(font_table "")
set(font_files "")
foreach(line IN LISTS font_lines)
  if(line STREQUAL "")
    continue()
  endif()
  string(FIND "${line}" "=" split)
  string(SUBSTRING "${line}" 0 ${split} name)
  math(EXPR split "${split} + 1")
  string(SUBSTRING "${line}" ${split} -1 path)
  list(APPEND font_files ${path})
  string(REPLACE "\\" "\\\\\\\\" escaped "${path}")
  string(REPLACE "\"" "\\\\\\\"" escaped "${escaped}")
  string(APPEND font_asm
    "    \".globl corvane_font_${name}\\n.hidden corvane_font_${name}\\n.balign 16\\n\"\n"
    "    \"corvane_font_${name}:\\n.incbin \\\"${escaped}\\\"\\n\"\n"
    "    \".globl corvane_font_${name}_end\\n.hidden corvane_font_${name}_end\\n\"\n"
    "    \"corvane_font_${name}_end:\\n\"\n")
  string(APPEND font_table
    "extern \"C\" const std::uint8_t corvane_font_${name}[];\n"
    "extern \"C\" const std::uint8_t corvane_font_${name}_end[];\n")
endforeach()
set(CORVANE_FONT_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/builtin_font_data.cpp)
file(CONFIGURE OUTPUT ${CORVANE_FONT_SOURCE} CONTENT [=[
// Generated at configure time: the built-in font files as read-only data.
#include <cstdint>
#include <span>

#include "fonts_p.h"

__asm__(
    ".section .rodata\n"
@font_asm@    ".previous\n");

@font_table@
namespace corvane::text {

std::span<const std::uint8_t> builtin_font_bytes(BuiltinFont face) {
  switch (face) {
    case BuiltinFont::LiberationSansRegular:
      return {corvane_font_liberation_sans_regular, corvane_font_liberation_sans_regular_end};
    case BuiltinFont::LiberationSansBold:
      return {corvane_font_liberation_sans_bold, corvane_font_liberation_sans_bold_end};
    case BuiltinFont::LiberationSansItalic:
      return {corvane_font_liberation_sans_italic, corvane_font_liberation_sans_italic_end};
    case BuiltinFont::LiberationSansBoldItalic:
      return {corvane_font_liberation_sans_bold_italic,
              corvane_font_liberation_sans_bold_italic_end};
    case BuiltinFont::FiraMath:
      return {corvane_font_fira_math, corvane_font_fira_math_end};
    case BuiltinFont::StixTwoMath:
      return {corvane_font_stix_two_math, corvane_font_stix_two_math_end};
    case BuiltinFont::DejaVuSansSymbols:
      return {corvane_font_dejavu_sans_symbols, corvane_font_dejavu_sans_symbols_end};
  }
  return {};
}

}  // namespace corvane::text
]=] @ONLY)
# Generated outside src/text, it reaches the component's private header through its directory.
set_source_files_properties(${CORVANE_FONT_SOURCE} PROPERTIES OBJECT_DEPENDS "${font_files}"
                            INCLUDE_DIRECTORIES ${CMAKE_CURRENT_SOURCE_DIR})
