# small_set_checks.cmake -- what the checks of the small sets share; included by
# check_small_scenes.cmake and check_small_sequences.cmake, which are given SCENES, TOOL and
# WORK.

# Renders a small set twice, into ${WORK}/a and ${WORK}/b, with bizcard_scenes' options given
# after `what` (put before --out): it must hold at least `least` files (`what` names the set in
# the message) and the two runs must write every one of them alike to the byte.
function(bizcard_render_small_twice least what)
  file(REMOVE_RECURSE ${WORK})
  string(JOIN " " command bizcard_scenes ${ARGN} --small)
  foreach(run a b)
    execute_process(COMMAND ${SCENES} ${ARGN} --out ${WORK}/${run} --small --jobs 2
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${command} failed (${rc}): ${err}")
    endif()
  endforeach()
  file(GLOB_RECURSE files RELATIVE ${WORK}/a ${WORK}/a/*)
  list(LENGTH files count)
  if(count LESS least)
    message(FATAL_ERROR "${what} only ${count} files: ${files}")
  endif()
  foreach(name ${files})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/a/${name} ${WORK}/b/${name}
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      message(FATAL_ERROR "two runs differ in ${name}")
    endif()
  endforeach()
endfunction()

# Has `bizcard evaluate` read ${WORK}/a/`labels`, with the options given after it: the labels
# must be judged (exit 0 or 1), never refused (2).
function(bizcard_expect_judged labels)
  execute_process(COMMAND ${TOOL} evaluate ${ARGN} ${WORK}/a/${labels}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT (rc EQUAL 0 OR rc EQUAL 1))
    string(JOIN " " command bizcard evaluate ${ARGN} ${labels})
    message(FATAL_ERROR "${command} exited ${rc}:\n${out}\n${err}")
  endif()
endfunction()
