#!/usr/bin/env python3
"""Lists the tests that ctest skipped, with the reason each gave, from ctest's JUnit files.

Usage: scripts/skipped-tests.py JUNIT.xml...
Prints one line per build ("release: 3 tests skipped"), then each test with its reason:
GoogleTest writes the reason on the line after "...: Skipped"; a test without one says why
ctest did not run it (a missing requirement, say).
"""
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path


def reason_of(case):
    out = case.findtext("system-out") or ""
    lines = out.splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") and i + 1 < len(lines) and lines[i + 1].strip():
            return lines[i + 1].strip()
    skipped = case.find("skipped")
    return skipped.get("message", "not run") if skipped is not None else "not run"


def main(paths):
    total = 0
    for path in paths:
        cases = [c for c in ElementTree.parse(path).getroot().iter("testcase")
                 if c.get("status") in ("notrun", "disabled")]
        total += len(cases)
        print(f"  {Path(path).stem}: {len(cases)} test{'' if len(cases) == 1 else 's'} skipped")
        for case in cases:
            print(f"    {case.get('name')}: {reason_of(case)}")
    return total


if __name__ == "__main__":
    main(sys.argv[1:])
