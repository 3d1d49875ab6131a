# Turns a string table data file into C++ source.
#   cmake -DINPUT=strings.tsv -DOUTPUT=strings.cpp -DSYMBOL=name -P GenerateStringTable.cmake
# Each line is "id<TAB>text"; lines starting with '#' and blank lines are skipped. The id is a
# decimal number 0..999999999, each id at most once. The text may hold the escapes \n, \t and \\;
# any other backslash stops the build. Lines may end in CR LF. The output defines
#   extern const StringTableEntry SYMBOL[];  extern const int SYMBOL_count;
# sorted by id, so the lookup can search it by halves.

foreach(var INPUT OUTPUT SYMBOL)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "GenerateStringTable: ${var} is not set")
  endif()
endforeach()

file(READ "${INPUT}" content)
# CMake lists split on ';', group on '[' ']' and escape with '\': move those out of the way
# before splitting lines.
string(ASCII 26 semi)
string(ASCII 30 bs)
string(ASCII 28 open)
string(ASCII 29 close)
string(REPLACE "\\" "${bs}" content "${content}")
string(REPLACE ";" "${semi}" content "${content}")
string(REPLACE "[" "${open}" content "${content}")
string(REPLACE "]" "${close}" content "${content}")
string(REPLACE "\r\n" "\n" content "${content}")
string(REPLACE "\n" ";" lines "${content}")

set(ids)
set(line_number 0)
foreach(line IN LISTS lines)
  math(EXPR line_number "${line_number} + 1")
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([0-9]+)\t(.*)$")
    message(FATAL_ERROR "${INPUT}:${line_number}: expected \"id<TAB>text\"")
  endif()
  set(id "${CMAKE_MATCH_1}")
  set(text "${CMAKE_MATCH_2}")
  string(LENGTH "${id}" id_length)
  if(id_length GREATER 9)
    message(FATAL_ERROR "${INPUT}:${line_number}: id ${id} is too large")
  endif()
  math(EXPR id "${id}")   # drops leading zeros
  if(DEFINED _text_${id})
    message(FATAL_ERROR "${INPUT}:${line_number}: id ${id} appears twice")
  endif()
  # Only \n, \t and \\ are escapes: take out the valid ones, then look for any backslash left.
  string(REPLACE "${bs}${bs}" "" probe "${text}")
  string(REPLACE "${bs}n" "" probe "${probe}")
  string(REPLACE "${bs}t" "" probe "${probe}")
  if(probe MATCHES "${bs}")
    message(FATAL_ERROR "${INPUT}:${line_number}: only \\n, \\t and \\\\ may follow a backslash")
  endif()
  # Into a C++ literal: the escapes stay as they are; quotes, tabs, '?' (trigraph-proof) escaped.
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  string(REPLACE "?" "\\?" text "${text}")
  string(REPLACE "${bs}" "\\" text "${text}")
  string(REPLACE "${semi}" ";" text "${text}")
  string(REPLACE "${open}" "[" text "${text}")
  string(REPLACE "${close}" "]" text "${text}")
  set(_text_${id} "${text}")
  string(LENGTH "${id}" id_length)
  math(EXPR pad "10 - ${id_length}")
  string(REPEAT "0" ${pad} zeros)
  list(APPEND ids "${zeros}${id}")
endforeach()

list(SORT ids)
list(LENGTH ids count)
set(out "// Generated from ${INPUT}; edit that file, not this one.\n#include \"host/StringTable.h\"\n\n")
string(APPEND out "extern const StringTableEntry ${SYMBOL}[];\nextern const int ${SYMBOL}_count;\n\n")
if(count EQUAL 0)
  string(APPEND out "const StringTableEntry ${SYMBOL}[] = {{-1, \"\"}};\nconst int ${SYMBOL}_count = 0;\n")
else()
  string(APPEND out "const StringTableEntry ${SYMBOL}[] = {\n")
  foreach(padded IN LISTS ids)
    math(EXPR id "${padded}")
    string(APPEND out "  {${id}, \"${_text_${id}}\"},\n")
  endforeach()
  string(APPEND out "};\nconst int ${SYMBOL}_count = ${count};\n")
endif()

# Rewrite only on change, so an unchanged table does not rebuild its users.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
  if(old STREQUAL out)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${out}")
