# Renders the small set twice and compares every file, then has `bizcard evaluate` read
# its labels: the card column must be judged (exit 0 or 1), never refused (2).
#   cmake -DSCENES=bizcard_scenes -DTOOL=bizcard -DWORK=folder -P check_small_scenes.cmake
include(${CMAKE_CURRENT_LIST_DIR}/small_set_checks.cmake)
bizcard_render_small_twice(10 "the small set holds")
foreach(part all tune heldout)
  bizcard_expect_judged(labels-${part}.tsv)
endforeach()
file(REMOVE_RECURSE ${WORK})
