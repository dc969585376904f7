"""examples/crop_card.py: its perspective solver, its sampler and crop on cards whose corners
are known, and the script itself on drawn pictures."""

import importlib.util
import subprocess
import sys

import numpy as np
import pytest
from PIL import Image

from conftest import LOCATE_SCENES, ROOT, desk

EXAMPLE = ROOT / "python" / "examples" / "crop_card.py"


def load_example():
    found = importlib.util.spec_from_file_location("crop_card", EXAMPLE)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


crop_card = load_example()

RECTANGLE = np.array([[0, 0], [856, 0], [856, 540], [0, 540]], float)
# Quads a camera can make of a card: level, tilted, keystoned, far from the origin.
QUADS = [
    ("level", [[100, 50], [420, 50], [420, 252], [100, 252]]),
    ("tilted", [[194.3, 114.1], [488.2, 174.1], [450.3, 359.5], [156.4, 299.5]]),
    ("keystone", [[420.4, 210.7], [880.2, 226.1], [930.6, 520.3], [371.9, 498.8]]),
    ("4K far corner", [[3301.25, 1840.5], [3790.75, 1902.0], [3702.0, 2150.25],
                       [3250.5, 2101.0]]),
    ("partly outside", [[400.4, 127.8], [730.0, 144.3], [719.6, 352.2], [390.0, 335.7]]),
]


@pytest.mark.parametrize("name,quad", QUADS, ids=[n for n, _ in QUADS])
def test_the_homography_maps_the_corners_onto_the_rectangle(name, quad):
    h = crop_card.solve_homography(quad, RECTANGLE)
    assert h[2, 2] == 1
    np.testing.assert_allclose(crop_card.apply_homography(h, quad), RECTANGLE, rtol=0, atol=1e-9)
    back = crop_card.solve_homography(RECTANGLE, quad)
    np.testing.assert_allclose(crop_card.apply_homography(back, RECTANGLE), quad, rtol=0,
                               atol=1e-9)
    # The two are each other's inverse, inside the quad too.
    inside = np.array([[200.0, 100.0], [700.0, 480.0]])
    np.testing.assert_allclose(
        crop_card.apply_homography(h, crop_card.apply_homography(back, inside)), inside,
        atol=1e-9)


def test_a_known_perspective_is_recovered():
    known = np.array([[0.9, 0.12, 35.0], [-0.05, 1.1, 12.0], [2e-4, -1e-4, 1.0]])
    quad = crop_card.apply_homography(known, RECTANGLE)
    np.testing.assert_allclose(crop_card.solve_homography(RECTANGLE, quad), known, rtol=1e-9,
                               atol=1e-12)


@pytest.mark.parametrize("quad", [
    [[0, 0], [10, 0], [20, 0], [5, 9]],  # three corners on one line
    [[3, 3], [3, 3], [3, 3], [3, 3]],
])
def test_a_degenerate_quad_is_refused(quad):
    with pytest.raises(ValueError):
        crop_card.solve_homography(quad, RECTANGLE)


def test_landscape_corners_start_on_a_long_side():
    landscape = np.array([[0, 0], [8, 0], [8, 5], [0, 5]], float)
    assert crop_card.landscape_corners(landscape).tolist() == landscape.tolist()
    portrait = np.array([[0, 0], [5, 0], [5, 8], [0, 8]], float)
    # Still clockwise: the left side becomes the top, so nothing is mirrored.
    assert crop_card.landscape_corners(portrait).tolist() == [[0, 8], [0, 0], [5, 0], [5, 8]]


def striped_card(height, width):
    """A card whose every pixel tells where it came from."""
    rows, columns = np.indices((height, width))
    return ((rows * 7 + columns * 3) % 200 + 30).astype(np.uint8)


def test_a_level_card_is_cropped_pixel_for_pixel():
    # At its own size the mapping is the identity on pixel centres: no pixel is blended.
    frame = desk(np.random.default_rng(1), 400, 600)
    card = striped_card(200, 320)
    frame[100:300, 50:370] = card
    corners = [[50, 100], [370, 100], [370, 300], [50, 300]]
    out = crop_card.crop(frame, corners, 320, 320 / 200)
    assert out.shape == (200, 320)
    assert np.array_equal(out, card)


def test_a_portrait_card_comes_out_landscape():
    frame = desk(np.random.default_rng(2), 600, 400)
    card = striped_card(200, 320)
    # Turned a quarter counter-clockwise in the frame: its top row runs up the left side.
    frame[100:420, 50:250] = np.rot90(card)
    corners = [[50, 100], [250, 100], [250, 420], [50, 420]]
    out = crop_card.crop(frame, corners, 320, 1.6)
    assert out.shape == (200, 320)
    assert np.array_equal(out, card)


def test_a_crop_at_another_size_samples_between_pixels():
    # Two halves reaching past the card's outline, so that no sample blends in the desk.
    frame = np.zeros((100, 200), np.uint8)
    frame[:, :120] = 100
    frame[:, 120:] = 200
    corners = [[40, 20], [200, 20], [200, 70], [40, 70]]
    out = crop_card.crop(frame, corners, 320, 3.2)
    assert out.shape == (100, 320)
    assert (out[:, :158] == 100).all() and (out[:, 162:] == 200).all()
    assert 100 < out[50, 160] < 200  # blended across the boundary


def test_beyond_the_frame_is_black():
    frame = np.full((100, 100), 180, np.uint8)
    corners = [[50, 20], [150, 20], [150, 80], [50, 80]]  # the right half lies outside
    out = crop_card.crop(frame, corners, 200, 200 / 120)
    assert (out[:, :98] == 180).all() and (out[:, 102:] == crop_card.OUTSIDE).all()


def test_the_before_after_picture_holds_both():
    frame, (corners,) = LOCATE_SCENES["tilted card 640x480"]
    cropped = crop_card.crop(frame, corners, 428, 1.585)
    picture = crop_card.before_after(frame, corners, cropped)
    height = cropped.shape[0]
    small_width = round(640 * height / 480)
    assert picture.mode == "RGB"
    assert picture.size == (small_width + crop_card.PANEL_GAP + 428, height)
    pixels = np.asarray(picture)
    assert np.array_equal(pixels[:, -428:, 0], cropped)
    red = (pixels[:, :small_width] == crop_card.OUTLINE_COLOUR).all(axis=2)
    assert red.sum() > 500  # the outline is drawn


def run_example(tmp_path, image, *arguments):
    return subprocess.run([sys.executable, str(EXAMPLE), str(image), *arguments],
                          capture_output=True, text=True, cwd=tmp_path, timeout=120)


def test_the_script_says_no_card_with_status_1(tmp_path):
    picture = tmp_path / "desk.png"
    Image.fromarray(desk(np.random.default_rng(4), 480, 640)).save(picture)
    done = run_example(tmp_path, picture, "-o", "out.png")
    assert done.returncode == 1
    assert "no card found" in done.stderr and done.stdout == ""
    assert not (tmp_path / "out.png").exists()


@pytest.mark.parametrize("make,words", [
    (lambda path: None, "no such file"),
    (lambda path: path.write_text("not a picture"), "not an image"),
    (lambda path: Image.new("L", (40, 300)).save(path, format="PNG"), "64"),
], ids=["missing", "not an image", "too small for the locator"])
def test_the_script_refuses_what_it_cannot_judge_with_status_2(tmp_path, make, words):
    picture = tmp_path / "in.png"
    make(picture)
    done = run_example(tmp_path, picture)
    assert done.returncode == 2, done.stderr
    assert done.stderr.startswith("crop_card: ") and words in done.stderr
    assert "Traceback" not in done.stderr


@pytest.mark.parametrize("value", ["0", "-5", "8193", "wide"])
def test_the_script_refuses_a_bad_long_side(tmp_path, value):
    done = run_example(tmp_path, tmp_path / "in.png", "--long-side", value)
    assert done.returncode == 2 and "--long-side" in done.stderr


@pytest.mark.needs_locator
@pytest.mark.parametrize("scene", ["tilted card 640x480", "portrait card 480x640"])
def test_the_script_straightens_a_drawn_card(tmp_path, scene):
    frame, (corners,) = LOCATE_SCENES[scene]
    picture = tmp_path / "scene.png"
    Image.fromarray(frame).save(picture)
    done = run_example(tmp_path, picture, "--before-after", "pair.png")
    assert done.returncode == 0, done.stderr
    with Image.open(tmp_path / "scene-card.png") as out:
        width, height = out.size
        cropped = np.asarray(out)
    sides = [np.hypot(*(np.roll(corners, -1, axis=0) - corners)[i]) for i in range(4)]
    proportion = max(sides) / min(sides)
    assert width == 856 and height == pytest.approx(856 / proportion, abs=3)
    # The card's paper fills the crop: bright at every edge's middle, dark type inside.
    inset = 8  # about three frame pixels: past the outline's shading and the corners' error
    assert min(cropped[height // 2, inset], cropped[height // 2, -inset],
               cropped[inset, width // 2], cropped[-inset, width // 2]) > 180
    assert (cropped < 80).mean() > 0.05
    with Image.open(tmp_path / "pair.png") as pair:
        assert pair.size[1] == height and pair.size[0] > width
