// public_outcome.h -- the analysis API's presence outcome for each internal one, written out
// case by case from the header, as an oracle for the library's own table.
#ifndef BIZCARD_REFERENCE_PUBLIC_OUTCOME_H
#define BIZCARD_REFERENCE_PUBLIC_OUTCOME_H

#include "analysis.h"

namespace bizcard_test {

// The bizcard_presence_outcome of `outcome`; -1 for a value not in the enum.
int ReferencePublicOutcome(bizcard::PresenceOutcome outcome);

}  // namespace bizcard_test

#endif  // BIZCARD_REFERENCE_PUBLIC_OUTCOME_H
