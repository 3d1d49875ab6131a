# spindara_string_table(<target> <input.tsv> <symbol>): compiles a string table data file into
# <target> as the array <symbol> (see GenerateStringTable.cmake for the file's form).
function(spindara_string_table target input symbol)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/GenerateStringTable.cmake)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
      -P ${script}
    DEPENDS ${input} ${script}
    COMMENT "Compiling the string table ${input}" VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
