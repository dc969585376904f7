"""The package's names agree with the C header's, the stub with the extension, and the
result objects print and serialise as documented."""

import ast
import errno
import inspect
import json
import os
import pathlib
import typing
from typing import Optional

import numpy as np
import pytest

import bizcard
import bizcard.y4m
from bizcard import _core

ENUMS = {
    "Status": bizcard.Status,
    "PresenceOutcome": bizcard.PresenceOutcome,
    "Screening": bizcard.Screening,
    "CompareOutcome": bizcard.CompareOutcome,
    "DumpFailure": bizcard.DumpFailure,
    "Miss": bizcard.Miss,
    "TriggerState": bizcard.TriggerState,
}


@pytest.mark.parametrize("name", sorted(ENUMS))
def test_enums_are_the_headers(name):
    assert {m.name: m.value for m in ENUMS[name]} == _core.enumerations()[name]


def test_status_and_dump_texts_are_the_librarys():
    assert bizcard.Status.TOO_SHORT.text == _core.status_text(3)
    assert len({s.text for s in bizcard.Status}) == len(bizcard.Status)
    assert bizcard.DumpFailure.NO_FOLDER.text == _core.dump_text(1)
    assert len({f.text for f in bizcard.DumpFailure}) == len(bizcard.DumpFailure)
    assert bizcard.TriggerState.READY.text == _core.trigger_state_text(4)
    assert bizcard.Status.BAD_AREA.text != _core.status_text(99)  # the library knows it


def test_limits_come_from_the_header():
    limits = _core.limits()
    assert (bizcard.PRESENCE_PERCENT, bizcard.CHANGE_PERCENT, bizcard.STILL_PERCENT) == (
        limits["PRESENCE_PERCENT"],
        limits["CHANGE_PERCENT"],
        limits["STILL_PERCENT"],
    ) == (5, 7, 2)
    assert bizcard.BAND_ROWS == limits["BAND_ROWS"] == 938
    assert bizcard.LIMITS == limits
    assert (bizcard.LOCATE_MIN_SIDE, bizcard.MAX_CARDS) == (
        limits["LOCATE_MIN_SIDE"], limits["MAX_CARDS"]) == (64, 16)
    assert (limits["LOCATE_MAX_WIDTH"], limits["LOCATE_MAX_HEIGHT"],
            limits["LOCATE_MAX_PIXELS"]) == (262145, 65536, 2**28)
    assert (bizcard.MAX_MOTION_REGIONS, bizcard.MOTION_SHAKE_PIXELS, bizcard.TRIGGER_SETTLE_MS) == (
        limits["MAX_MOTION_REGIONS"], limits["MOTION_SHAKE_PIXELS"],
        limits["TRIGGER_SETTLE_MS"]) == (32, 1, 300)
    assert (bizcard.MOTION_NOISE_FACTOR, bizcard.MOTION_MIN_REGION_SHARE,
            bizcard.MOTION_DRIFT_TOLERANCE) == (4.0, 0.0005, 6.0)


def test_the_stub_lists_what_the_extension_has():
    stub = pathlib.Path(bizcard.__file__).with_name("_core.pyi")
    tree = ast.parse(stub.read_text())
    stubbed = {n.name for n in tree.body if isinstance(n, (ast.FunctionDef, ast.ClassDef))}
    public = {n for n in dir(_core) if not n.startswith("_")}
    assert stubbed == public
    (trigger,) = [n for n in tree.body if isinstance(n, ast.ClassDef)]
    methods = {n.name for n in trigger.body if isinstance(n, ast.FunctionDef)}
    assert methods - {"__init__"} == {n for n in dir(_core.Trigger) if not n.startswith("_")}
    assert pathlib.Path(bizcard.__file__).with_name("py.typed").exists()


def test_everything_exported_exists():
    for name in bizcard.__all__:
        assert getattr(bizcard, name) is not None


@pytest.mark.parametrize("module", [bizcard, bizcard.y4m], ids=lambda m: m.__name__)
def test_dir_lists_what_the_module_offers_and_no_helper(module):
    assert dir(module) == sorted(module.__all__)
    assert not {"os", "Any", "Optional", "dataclass", "np", "enum"} & set(dir(module))


def annotated(module):
    """Every function, class and method of `module` that carries annotations."""
    for name in module.__all__:
        thing = getattr(module, name)
        if inspect.isfunction(thing) or inspect.isclass(thing):
            yield f"{module.__name__}.{name}", thing
        if inspect.isclass(thing):
            for attribute, member in vars(thing).items():
                if isinstance(member, property):
                    member = member.fget
                if inspect.isfunction(member):
                    yield f"{module.__name__}.{name}.{attribute}", member


def test_type_hints_resolve_at_run_time():
    for name, thing in [*annotated(bizcard), *annotated(bizcard.y4m)]:
        typing.get_type_hints(thing)  # a NameError names what does not exist at run time
    assert typing.get_type_hints(bizcard.presence)["frame"] == bizcard.Frame
    hints = typing.get_type_hints(bizcard.PresenceResult)
    assert hints["components"] == list[bizcard.Box]
    assert hints["turning_points"] == list[int]
    assert typing.get_type_hints(bizcard.LocateResult)["cards"] == tuple[bizcard.Card, ...]
    assert typing.get_type_hints(bizcard.locate)["min_score"] is float
    assert typing.get_type_hints(bizcard.MotionResult)["regions"] == tuple[bizcard.Rect, ...]
    assert typing.get_type_hints(bizcard.TriggerResult)["card"] == Optional[bizcard.Card]


def test_enums_print_their_names(capsys):
    print(bizcard.presence(np.zeros((10, 10), np.uint8)).status)
    assert capsys.readouterr().out == "TOO_SHORT\n"
    for enum in ENUMS.values():
        for member in enum:
            assert (str(member), f"{member}", f"{member:>20}") == (
                member.name, member.name, f"{member.name:>20}")
            assert (f"{member:d}", f"{member:02x}", int(member)) == (
                str(member.value), f"{member.value:02x}", member.value)
    assert repr(bizcard.Status.JUDGED) == "<Status.JUDGED: 1>"


def test_box_sizes_the_cells_it_covers_and_the_headers(samples):
    # Screening measures between the outermost cells' centres, one less each way than the
    # cells covered; accepted_area adds up the header's areas.
    one = bizcard.Box(5, 7, 5, 7, 1, False, bizcard.Screening.TOO_THIN)
    assert (one.width, one.height, one.area) == (1, 1, 1)
    assert (one.screened_width, one.screened_height, one.screened_area) == (0, 0, 0)
    box = bizcard.Box(22, 79, 128, 150, 4696, True, bizcard.Screening.ACCEPTED)
    assert (box.width, box.height, box.area) == (107, 72, 107 * 72)
    assert (box.screened_width, box.screened_height, box.screened_area) == (106, 71, 106 * 71)
    for name in ("card", "card_again"):
        r = bizcard.presence(samples[name])
        accepted = [b for b in r.components if b.accepted]
        assert sum(b.screened_area for b in accepted) == r.accepted_area
        assert sum(b.area for b in accepted) > r.accepted_area


def test_dump_directories_are_checked_as_python_checks_paths(tmp_path, samples):
    card = samples["card"]
    afile = tmp_path / "afile"
    afile.write_text("")
    cases = [
        (tmp_path / "missing", FileNotFoundError, errno.ENOENT),
        (afile, NotADirectoryError, errno.ENOTDIR),
        (afile / "below", NotADirectoryError, errno.ENOTDIR),
    ]
    for path, error, number in cases:
        for call in (lambda: bizcard.presence(card, dumps=path),
                     lambda: bizcard.still(card, card, dumps=str(path)),
                     lambda: next(bizcard.watch([card], dumps=path))):
            with pytest.raises(error) as caught:
                call()
            assert (caught.value.errno, caught.value.filename) == (number, str(path))
            assert str(caught.value) == f"[Errno {number}] {os.strerror(number)}: '{path}'"
    assert sorted(p.name for p in tmp_path.iterdir()) == ["afile"]  # nothing was created


def test_results_print_on_one_line_and_serialise(samples):
    p = bizcard.presence(samples["card"])
    c = bizcard.change(samples["card_moved"], samples["card"])
    s = bizcard.still(samples["card_again"], samples["card"])
    for result in (p, c, s):
        assert "\n" not in repr(result)
        data = result.to_dict()
        assert json.loads(json.dumps(data)) == data
    assert repr(p).startswith("PresenceResult(answer=True, status=JUDGED, outcome=FULL_COURSE")
    assert "26.39 %" in repr(p)
    assert repr(c).startswith("CompareResult(kind='change', answer=True")
    assert "4178 of 30100" in repr(c)
    d = p.to_dict()
    assert d["status"] == "JUDGED" and d["outcome"] == "FULL_COURSE"
    assert d["geometry"]["grid_width"] == 160
    assert d["components"][0]["screening"] == "ACCEPTED"
    assert d["coverage_percent"] == pytest.approx(26.39, abs=0.01)
    assert c.to_dict()["window"] == {
        "first_row": 10,
        "last_row": 224,
        "first_column": 10,
        "last_column": 149,
    }


def test_figures_of_the_samples(samples):
    # The sample frames' figures as samples/EXPECTED.md gives them.
    card = bizcard.presence(samples["card"])
    assert (card.component_count, card.accepted_count) == (2, 2)
    assert all(b.accepted and b.screening is bizcard.Screening.ACCEPTED
               for b in card.components)
    again = bizcard.presence(samples["card_again"])
    assert (again.component_count, again.accepted_count) == (4, 3)
    rejected = [b for b in again.components if not b.accepted]
    assert len(rejected) == 1 and rejected[0].screening is not bizcard.Screening.ACCEPTED
    desk = bizcard.presence(samples["desk"])
    assert desk.answer is False and desk.outcome is bizcard.PresenceOutcome.CONTRAST_FAILED
    assert desk.contrast_span == 12 and desk.coverage_percent is None
    still = bizcard.still(samples["card_moved"], samples["card"])
    assert still.compared == 12900 and round(still.changed_percent, 1) == 12.4
    assert still.window.first_column == 90 and still.limit_percent == 2


def test_a_result_of_a_refused_frame():
    import numpy as np

    r = bizcard.presence(np.zeros((10, 10), np.uint8))
    assert (r.answer, r.status, r.geometry, r.components) == (
        None, bizcard.Status.TOO_SHORT, None, [])
    assert r.coverage_percent is None and r.contrast_first == -1
    assert "TOO_SHORT" in repr(r)
    assert json.dumps(r.to_dict())


def test_the_extension_carries_the_library_and_exports_none_of_it():
    import shutil
    import subprocess

    if not shutil.which("readelf"):
        pytest.skip("readelf (binutils) is not installed")
    path = _core.__file__
    dynamic = subprocess.run(["readelf", "-d", "-W", path], capture_output=True, text=True,
                             check=True).stdout
    needed = [line for line in dynamic.splitlines() if "(NEEDED)" in line]
    assert needed and not any("bizcard" in line for line in needed)
    symbols = subprocess.run(["readelf", "--dyn-syms", "-W", path], capture_output=True,
                             text=True, check=True).stdout
    exported = [line.split()[-1] for line in symbols.splitlines()
                if " GLOBAL " in line and " UND " not in line]
    assert "PyInit__core" in exported
    assert not [name for name in exported if "bizcard" in name.lower()]
