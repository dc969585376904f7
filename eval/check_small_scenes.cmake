# Renders the small set twice and compares every file, then has `bizcard evaluate` read
# its labels: the card column must be judged (exit 0 or 1), never refused (2).
#   cmake -DSCENES=bizcard_scenes -DTOOL=bizcard -DWORK=folder -P check_small_scenes.cmake
file(REMOVE_RECURSE ${WORK})
foreach(run a b)
  execute_process(COMMAND ${SCENES} --out ${WORK}/${run} --small --jobs 2
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bizcard_scenes --small failed (${rc}): ${err}")
  endif()
endforeach()
file(GLOB_RECURSE files RELATIVE ${WORK}/a ${WORK}/a/*)
list(LENGTH files count)
if(count LESS 10)
  message(FATAL_ERROR "the small set holds only ${count} files: ${files}")
endif()
foreach(name ${files})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/${name} ${WORK}/b/${name}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "two runs differ in ${name}")
  endif()
endforeach()
foreach(part all tune heldout)
  execute_process(COMMAND ${TOOL} evaluate ${WORK}/a/labels-${part}.tsv
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT (rc EQUAL 0 OR rc EQUAL 1))
    message(FATAL_ERROR "bizcard evaluate labels-${part}.tsv exited ${rc}:\n${out}\n${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
