# Renders the small sequences and pairs twice and compares every file, then has
# `bizcard evaluate` read the pairs' labels (the change and still columns) and, when it
# scores the motion measure (--motion), the sequences' too: judged (exit 0 or 1), never
# refused (2).
#   cmake -DSCENES=bizcard_scenes -DTOOL=bizcard -DWORK=folder -P check_small_sequences.cmake
include(${CMAKE_CURRENT_LIST_DIR}/small_set_checks.cmake)
bizcard_render_small_twice(60 "the small sequences hold" --sequences)
execute_process(COMMAND ${TOOL} evaluate --help OUTPUT_VARIABLE help ERROR_VARIABLE help_err)
set(runs "motion-all.tsv")
set(option "")
if("${help}${help_err}" MATCHES "--motion")
  set(runs "motion-all.tsv;sequences-all.tsv")
  set(option "--motion")
endif()
foreach(labels ${runs})
  bizcard_expect_judged(${labels} ${option})
endforeach()
file(REMOVE_RECURSE ${WORK})
