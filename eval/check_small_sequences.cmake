# Renders the small sequences and pairs twice and compares every file, then has
# `bizcard evaluate` read the pairs' labels (the change and still columns) and, when it
# scores the motion measure (--motion), the sequences' too: judged (exit 0 or 1), never
# refused (2).
#   cmake -DSCENES=bizcard_scenes -DTOOL=bizcard -DWORK=folder -P check_small_sequences.cmake
file(REMOVE_RECURSE ${WORK})
foreach(run a b)
  execute_process(COMMAND ${SCENES} --sequences --out ${WORK}/${run} --small --jobs 2
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "bizcard_scenes --sequences --small failed (${rc}): ${err}")
  endif()
endforeach()
file(GLOB_RECURSE files RELATIVE ${WORK}/a ${WORK}/a/*)
list(LENGTH files count)
if(count LESS 60)
  message(FATAL_ERROR "the small sequences hold only ${count} files: ${files}")
endif()
foreach(name ${files})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/${name} ${WORK}/b/${name}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "two runs differ in ${name}")
  endif()
endforeach()
execute_process(COMMAND ${TOOL} evaluate --help OUTPUT_VARIABLE help ERROR_VARIABLE help_err)
set(runs "motion-all.tsv")
set(option "")
if("${help}${help_err}" MATCHES "--motion")
  set(runs "motion-all.tsv;sequences-all.tsv")
  set(option "--motion")
endif()
foreach(labels ${runs})
  execute_process(COMMAND ${TOOL} evaluate ${option} ${WORK}/a/${labels}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT (rc EQUAL 0 OR rc EQUAL 1))
    message(FATAL_ERROR "bizcard evaluate ${option} ${labels} exited ${rc}:\n${out}\n${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
