/*
 * analysis_kind.c -- built into each capture loop of the package test: the definition that
 * the package (CMake target or bizcard-analysis.pc) brings must match the library linked
 */
#include "bizcard_analysis.h"

#if defined(BIZCARD_EXPECT_STATIC) && !defined(BIZCARD_ANALYSIS_STATIC)
#error "a static analysis library must come with BIZCARD_ANALYSIS_STATIC"
#endif
#if !defined(BIZCARD_EXPECT_STATIC) && defined(BIZCARD_ANALYSIS_STATIC)
#error "a shared analysis library must not come with BIZCARD_ANALYSIS_STATIC"
#endif

/* ISO C wants a declaration in every translation unit. */
typedef int bizcard_analysis_kind_checked;
