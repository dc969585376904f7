// public_outcome.cpp -- ReferencePublicOutcome
#include "reference/public_outcome.h"

namespace bizcard_test {

// A null frame and a refused size share one public code, so the mapping cannot be reversed; the
// other outcomes have a code each.
int ReferencePublicOutcome(bizcard::PresenceOutcome outcome) {
  using bizcard::PresenceOutcome;
  // There is no default label, so compilers that check switches over enums can report an
  // enumerator added without a case. A value that matches no case reaches the -1.
  switch (outcome) {
    case PresenceOutcome::kNullFrame:
    case PresenceOutcome::kRefusedSize:
      return BIZCARD_PRESENCE_NOT_STARTED;
    case PresenceOutcome::kStoreRefused:
      return BIZCARD_PRESENCE_NO_MEMORY;
    case PresenceOutcome::kContrastFailed:
      return BIZCARD_PRESENCE_CONTRAST_FAILED;
    case PresenceOutcome::kNoComponentSet:
      return BIZCARD_PRESENCE_NO_COMPONENT_SET;
    case PresenceOutcome::kInnerAreaTooSmall:
      return BIZCARD_PRESENCE_INNER_AREA_TOO_SMALL;
    case PresenceOutcome::kNoComponents:
      return BIZCARD_PRESENCE_NO_COMPONENTS;
    case PresenceOutcome::kNoneAccepted:
      return BIZCARD_PRESENCE_NONE_ACCEPTED;
    case PresenceOutcome::kMapRefused:
      return BIZCARD_PRESENCE_MAP_REFUSED;
    case PresenceOutcome::kFullCourse:
      return BIZCARD_PRESENCE_FULL_COURSE;
  }
  return -1;
}

}  // namespace bizcard_test
