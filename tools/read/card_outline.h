// card_outline.h -- a card's four corners: the order they are given in, and how far apart
// two cards' corners lie
//
// Corners are frame pixels as the locator gives them (x to the right, y down, the frame
// covering [0, width] x [0, height]) and run clockwise as seen on the screen, from the corner
// nearest the frame's top-left (0, 0): the order rule. The labels file and the locator both
// follow it; evaluate compares their cards with the functions here.
#ifndef BIZCARD_TOOL_CARD_OUTLINE_H
#define BIZCARD_TOOL_CARD_OUTLINE_H

namespace bizcard_tool {

struct OutlinePoint {
  double x = 0;
  double y = 0;
};

using Corners = OutlinePoint[4];

// Puts `corners` in the order rule: clockwise as seen, then from the corner nearest (0, 0)
// (the first in clockwise order of two equally near). False, with the corners as they came,
// when they make no convex outline: two of them the same, three in a line, or sides that
// cross.
bool PutInOrderRule(Corners& corners);

// The mean length of the outline's two diagonals: what corner errors are measured against.
double Diagonal(const Corners& corners);

// The mean distance between the corners of `a` and `b`, both in the order rule, paired in
// turn from whichever corner of `b` pairs them closest: for a card standing on a corner,
// which corner is nearest (0, 0) is a close call that must not make a card a miss.
double MeanCornerDistance(const Corners& a, const Corners& b);

}  // namespace bizcard_tool

#endif  // BIZCARD_TOOL_CARD_OUTLINE_H
