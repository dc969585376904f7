# Run at build time: the man page and the bash completion, printed by the tool from its own
# option table (TOOL --print-man, --print-completion) into MAN and COMPLETION.
foreach(page MAN COMPLETION)
  string(TOLOWER "${page}" flag)
  execute_process(COMMAND "${TOOL}" --print-${flag} OUTPUT_FILE "${${page}}.part"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(REMOVE "${${page}}.part")
    message(FATAL_ERROR "${TOOL} --print-${flag} failed: ${status}")
  endif()
  file(RENAME "${${page}}.part" "${${page}}")
endforeach()
