#!/usr/bin/env python3
"""The tool's HTML reports in a real browser.

Makes the reports of the samples' clip, of the samples' labelled set and of a clip with more
flips than the report keeps thumbnails of, then opens each in headless Chromium: a copy with
a checking script put first in its <head> collects every error, warning and blocked load,
counts what the page shows (frames, points, limit lines, bands, flips, decoded pictures,
tables, disagreements), clicks and points at frames, and writes what it found into the page,
which --dump-dom hands back. The browser's own log must hold no console message, and a
screenshot of each report must be a picture of the window's size.

Exit status 0 when everything holds, 1 when something does not, 77 (skipped) when there is
no Chromium. Usage:
    report_browser_test.py --tool build/tools/bizcard --samples samples --out DIR
"""

import argparse
import html
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIPPED = 77
WINDOW = (1100, 1500)
BROWSER_SECONDS = 120

# The flags this machine's Chromium needs to run headless without a desktop, a network or
# a profile; --no-sandbox is added only for root, whom the sandbox refuses.
FLAGS = [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--hide-scrollbars",
    "--enable-logging=stderr",
    "--v=0",
]

CHECKER = r"""<script>
(function () {
  "use strict";
  var errors = [];
  window.addEventListener("error", function (e) { errors.push("error: " + e.message); });
  window.addEventListener("unhandledrejection", function (e) {
    errors.push("unhandled rejection: " + e.reason);
  });
  document.addEventListener("securitypolicyviolation", function (e) {
    errors.push("blocked by the page's policy: " + e.blockedURI);
  });
  ["error", "warn"].forEach(function (level) {
    var original = console[level];
    console[level] = function () {
      errors.push(level + ": " + Array.prototype.join.call(arguments, " "));
      original.apply(console, arguments);
    };
  });
  function all(selector) { return Array.prototype.slice.call(document.querySelectorAll(selector)); }
  function attr(name) { return function (e) { return e.getAttribute(name); }; }
  function facts() {
    var f = {};
    f.frames = all("svg.frame-plot g.frame").map(attr("data-frame")).map(Number);
    f.points = {};
    ["coverage", "changed", "differing"].forEach(function (k) {
      f.points[k] = all("svg.frame-plot circle.point.s-" + k).length;
    });
    f.stopped = all("svg.frame-plot circle.point.stopped").length;
    f.limits = all("svg.frame-plot line.limit").map(function (l) {
      return [l.getAttribute("data-series"), Number(l.getAttribute("data-limit")),
              l.getBoundingClientRect().width];
    });
    f.bands = {};
    all("svg.frame-plot rect.band").forEach(function (r) {
      var key = r.getAttribute("data-band");
      var box = r.getBoundingClientRect();
      var span = f.bands[key] || [box.left, box.right];
      f.bands[key] = [Math.min(span[0], box.left), Math.max(span[1], box.right)];
    });
    f.flips = all(".flip").map(function (d) {
      return [Number(d.getAttribute("data-frame")), d.querySelectorAll("img").length];
    });
    var leftOut = document.getElementById("flips-left-out");
    f.leftOut = leftOut ? leftOut.textContent : "";
    f.images = document.images.length;
    f.undecoded = all("img").filter(function (i) { return !(i.complete && i.naturalWidth > 0); })
        .length;
    f.outside = all("[src], [href]").map(function (e) {
      return e.getAttribute("src") || e.getAttribute("href");
    }).filter(function (a) { return a.indexOf("data:") !== 0; });
    f.tables = {};
    all("table.confusion").forEach(function (t) {
      f.tables[t.getAttribute("data-question")] = all("table.confusion[data-question='" +
          t.getAttribute("data-question") + "'] td").map(function (c) {
            return Number(c.textContent);
          });
    });
    f.disagreements = all("article.disagreement").length;
    f.whys = all("article.disagreement .why").length;
    f.thumbs = all("article.disagreement figure.thumb img").length;
    var plot = document.querySelector("svg.frame-plot");
    f.plotWidth = plot ? plot.getBoundingClientRect().width : 0;
    var panel = document.getElementById("frame-details");
    if (panel && f.frames.length > 1) {
      var last = f.frames.length - 1;
      var g = document.querySelector("g.frame[data-frame='" + last + "']");
      var first = document.querySelector("g.frame[data-frame='0']");
      g.dispatchEvent(new MouseEvent("click", {bubbles: true}));
      f.clicked = panel.textContent;
      f.pinned = g.classList.contains("pinned");
      first.dispatchEvent(new MouseEvent("mouseover", {bubbles: true}));
      f.hoveredWhilePinned = panel.getAttribute("data-frame");
      g.dispatchEvent(new MouseEvent("click", {bubbles: true}));
      first.dispatchEvent(new MouseEvent("mouseover", {bubbles: true}));
      f.hovered = panel.textContent;
      var flip = document.querySelector(".flip[data-frame]");
      if (flip) {
        flip.dispatchEvent(new MouseEvent("click", {bubbles: true}));
        f.flipClicked = panel.getAttribute("data-frame");
      }
    }
    return f;
  }
  window.addEventListener("load", function () {
    var found = {errors: errors};
    try { found.page = facts(); } catch (e) { errors.push("checking script: " + e); }
    var out = document.createElement("pre");
    out.id = "report-checks";
    out.textContent = JSON.stringify(found);
    document.body.appendChild(out);
  });
})();
</script>"""


class Failures:
    def __init__(self):
        self.messages = []

    def expect(self, condition, message):
        if not condition:
            self.messages.append(message)

    def equal(self, got, want, what):
        self.expect(got == want, f"{what}: got {got!r}, want {want!r}")


def chromium_command(browser, profile):
    command = [browser] + FLAGS + [f"--user-data-dir={profile}"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    return command


def run_browser(browser, extra, url):
    with tempfile.TemporaryDirectory(prefix="bizcard-chromium-") as profile:
        return subprocess.run(chromium_command(browser, profile) + extra + [url],
                              capture_output=True, text=True, timeout=BROWSER_SECONDS,
                              check=False)


def console_lines(log):
    return [line for line in log.splitlines() if ":CONSOLE" in line]


def page_facts(browser, report, scratch, failures, name):
    """Opens a checked copy of `report` and returns what its checking script found."""
    with open(report, encoding="utf-8") as f:
        page = f.read()
    checked = os.path.join(scratch, name + ".checked.html")
    with open(checked, "w", encoding="utf-8") as f:
        f.write(page.replace("<head>", "<head>\n" + CHECKER, 1))
    run = run_browser(browser, ["--dump-dom", f"--window-size={WINDOW[0]},{WINDOW[1]}"],
                      "file://" + checked)
    failures.equal(run.returncode, 0, f"{name}: chromium's exit status")
    failures.equal(console_lines(run.stderr), [], f"{name}: console messages")
    start = run.stdout.find('<pre id="report-checks">')
    if start < 0:
        failures.expect(False, f"{name}: the checking script wrote nothing:\n{run.stderr[-2000:]}")
        return {}
    end = run.stdout.index("</pre>", start)
    found = json.loads(html.unescape(run.stdout[start + len('<pre id="report-checks">'):end]))
    failures.equal(found["errors"], [], f"{name}: errors in the page")
    return found.get("page", {})


def check_screenshot(browser, report, path, failures, name):
    run = run_browser(browser, [f"--screenshot={path}",
                                f"--window-size={WINDOW[0]},{WINDOW[1]}"], "file://" + report)
    failures.equal(console_lines(run.stderr), [], f"{name}: console messages (screenshot)")
    try:
        with open(path, "rb") as f:
            png = f.read()
    except OSError as error:
        failures.expect(False, f"{name}: no screenshot: {error}")
        return
    failures.equal(png[:8], b"\x89PNG\r\n\x1a\n", f"{name}: screenshot signature")
    width, height = struct.unpack(">II", png[16:24])
    failures.equal((width, height), WINDOW, f"{name}: screenshot size")
    # A blank page compresses to almost nothing: the report's picture does not.
    data = b""
    at = 8
    while at < len(png):
        length, kind = struct.unpack(">I4s", png[at:at + 8])
        if kind == b"IDAT":
            data += png[at + 8:at + 8 + length]
        at += 12 + length
    pixels = zlib.decompress(data)
    failures.expect(len(set(pixels[::97])) > 16, f"{name}: the screenshot looks blank")


def tool_json_lines(tool, args, failures, what, statuses):
    run = subprocess.run([tool] + args, capture_output=True, text=True, check=False)
    failures.expect(run.returncode in statuses,
                    f"{what}: exit status {run.returncode}, stderr: {run.stderr}")
    return [json.loads(line) for line in run.stdout.splitlines() if line.strip()]


def expected_watch(lines):
    """Frames, points and flips as the report should show them, from `watch --json`."""
    frames = [line for line in lines if "frame" in line]
    stopped_early = {"contrast_failed", "no_component_set", "inner_area_too_small"}
    points = {"coverage": 0, "changed": 0, "differing": 0}
    flips = []
    last = [None, None, None]
    for f in frames:
        if "in" not in f:
            continue
        if f["in"]["coveragePercent"] is not None or f["in"]["outcome"] in stopped_early:
            points["coverage"] += 1
        for key, member in (("changed", "change"), ("differing", "still")):
            if f[member] is not None and f[member]["outcome"] == "judged":
                points[key] += 1
        flipped = False
        for q, member in enumerate(("in", "change", "still")):
            if f[member] is None:
                continue
            answer = f[member]["answer"]
            flipped = flipped or (last[q] is not None and last[q] != answer)
            last[q] = answer
        if flipped:
            flips.append(f["frame"])
    return frames, points, flips


def check_watch(found, lines, failures, name):
    frames, points, flips = expected_watch(lines)
    failures.equal(found.get("frames"), list(range(len(frames))), f"{name}: frames in the plot")
    failures.equal(found.get("points"), points, f"{name}: points a series")
    limits = {series: limit for series, limit, _ in found.get("limits", [])}
    failures.equal(limits, {"coverage": 5, "changed": 7, "differing": 2}, f"{name}: limit lines")
    failures.expect(all(width > 500 for _, _, width in found.get("limits", [])),
                    f"{name}: limit lines drawn across the plot: {found.get('limits')}")
    bands = found.get("bands", {})
    failures.equal(sorted(bands), ["card", "change", "still"], f"{name}: answer bands")
    failures.expect(len(set((round(a), round(b)) for a, b in bands.values())) == 1,
                    f"{name}: every band spans all frames: {bands}")
    shown = flips[:200]
    failures.equal(found.get("flips"), [[f, 1] for f in shown], f"{name}: one thumbnail a flip")
    if len(flips) > 200:
        failures.expect(found.get("leftOut", "").startswith(f"{len(flips) - 200} more flips"),
                        f"{name}: the note on flips left out: {found.get('leftOut')!r}")
    else:
        failures.equal(found.get("leftOut"), "", f"{name}: no flip left out")
    failures.equal(found.get("undecoded"), 0, f"{name}: pictures that did not decode")
    failures.equal(found.get("images"), len(shown), f"{name}: pictures")
    failures.equal(found.get("outside"), [], f"{name}: references outside the page")
    failures.expect(found.get("plotWidth", 0) > 800, f"{name}: plot width {found.get('plotWidth')}")
    last = len(frames) - 1
    clicked = found.get("clicked", "")
    failures.expect(clicked.startswith(f"frame {last} ") and frames[last]["source"] in clicked
                    and "card:" in clicked, f"{name}: a click shows the frame: {clicked!r}")
    failures.equal(found.get("pinned"), True, f"{name}: the clicked frame is pinned")
    failures.equal(found.get("hoveredWhilePinned"), str(last), f"{name}: pinned stays shown")
    failures.expect(found.get("hovered", "").startswith("frame 0 "),
                    f"{name}: pointing shows the frame: {found.get('hovered')!r}")
    if shown:
        failures.equal(found.get("flipClicked"), str(shown[0]), f"{name}: a flip shows its frame")


def check_trigger(found, lines, failures, name):
    """The trigger's band beside the three, a thumbnail at every ready, its state on a click."""
    frames = [line for line in lines if "frame" in line]
    fires = [f["frame"] for f in frames if f["trigger"]["state"] == "ready"]
    failures.expect(bool(fires), f"{name}: the trigger fired nowhere in the clip")
    bands = found.get("bands", {})
    failures.equal(sorted(bands), ["card", "change", "still", "trigger"], f"{name}: answer bands")
    failures.expect(len(set((round(a), round(b)) for a, b in bands.values())) == 1,
                    f"{name}: every band spans all frames: {bands}")
    shown = [frame for frame, images in found.get("flips", []) if images == 1]
    failures.expect(all(fire in shown for fire in fires),
                    f"{name}: a thumbnail at every fire {fires}: {found.get('flips')}")
    failures.equal(found.get("undecoded"), 0, f"{name}: pictures that did not decode")
    failures.equal(found.get("outside"), [], f"{name}: references outside the page")
    clicked = found.get("clicked", "")
    failures.expect("trigger:" in clicked, f"{name}: a click shows the trigger's state: {clicked!r}")


def check_evaluate(found, doc, failures, name):
    tables = {}
    for question, table in doc["questions"].items():
        if any(sum(row.values()) for row in table.values()):
            tables[question] = [table[row][a] for row in ("expectedYes", "expectedNo")
                                for a in ("yes", "no", "cannotJudge")]
    failures.equal(found.get("tables"), tables, f"{name}: confusion tables")
    lines = {d["line"] for d in doc["disagreements"]}
    failures.equal(found.get("disagreements"), len(lines), f"{name}: disagreeing lines")
    failures.equal(found.get("whys"), len(doc["disagreements"]), f"{name}: deciding figures")
    failures.expect(found.get("thumbs", 0) >= len(lines), f"{name}: a thumbnail a line")
    failures.equal(found.get("undecoded"), 0, f"{name}: pictures that did not decode")
    failures.equal(found.get("outside"), [], f"{name}: references outside the page")


def make_busy_clip(folder, frames):
    """Frames alternating two by two between a busy and a calm scene: the comparisons flip
    at nearly every frame."""
    width, height = 200, 940
    busy = random.Random(7).randbytes(width * height)
    calm = bytes([80]) * (width * height)
    header = b"P5\n%d %d\n255\n" % (width, height)
    os.makedirs(folder, exist_ok=True)
    for i in range(frames):
        with open(os.path.join(folder, f"{i:04d}.pgm"), "wb") as f:
            f.write(header + (busy if i % 4 < 2 else calm))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--samples", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    browser = shutil.which("chromium") or shutil.which("chromium-browser")
    if browser is None:
        print("skipped: no chromium (Debian's chromium; scripts/test.sh installs it)")
        return SKIPPED
    shutil.rmtree(args.out, ignore_errors=True)
    os.makedirs(args.out)
    out = os.path.abspath(args.out)
    failures = Failures()

    clip = os.path.join(args.samples, "put_down.y4m")
    watch_html = os.path.join(out, "watch_report.html")
    watch_lines = tool_json_lines(args.tool, ["watch", "--json", "--report", watch_html, clip],
                                  failures, "watch", (0,))
    check_watch(page_facts(browser, watch_html, out, failures, "watch report"),
                watch_lines, failures, "watch report")
    check_screenshot(browser, watch_html, os.path.join(out, "watch_report.png"), failures,
                     "watch report")

    trigger_html = os.path.join(out, "trigger_report.html")
    trigger_lines = tool_json_lines(args.tool, ["watch", "--trigger", "--json", "--report",
                                                trigger_html, clip], failures, "trigger", (0,))
    check_trigger(page_facts(browser, trigger_html, out, failures, "trigger report"),
                  trigger_lines, failures, "trigger report")

    labels = os.path.join(args.samples, "labels.tsv")
    evaluate_html = os.path.join(out, "evaluate_report.html")
    doc = tool_json_lines(args.tool, ["evaluate", "--json", "--report", evaluate_html, labels],
                          failures, "evaluate", (0, 1))
    if doc:
        check_evaluate(page_facts(browser, evaluate_html, out, failures, "evaluate report"),
                       doc[0], failures, "evaluate report")
    check_screenshot(browser, evaluate_html, os.path.join(out, "evaluate_report.png"), failures,
                     "evaluate report")

    busy = os.path.join(out, "busy")
    make_busy_clip(busy, 250)
    busy_html = os.path.join(out, "busy_report.html")
    busy_lines = tool_json_lines(args.tool, ["watch", "--json", "--report", busy_html, busy],
                                 failures, "busy watch", (0, 1))
    failures.expect(len(expected_watch(busy_lines)[2]) > 200, "busy clip: 200 flips or fewer")
    check_watch(page_facts(browser, busy_html, out, failures, "busy report"), busy_lines,
                failures, "busy report")

    for message in failures.messages:
        print("FAILED:", message)
    checks = "watch report, trigger report, evaluate report, busy report"
    if failures.messages:
        print(f"{len(failures.messages)} failed ({checks}); pages and screenshots in {out}")
        return 1
    print(f"passed: {checks} in {browser}; screenshots in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
