#!/usr/bin/env python3
"""The timeline tool (scripts/session_timeline.py) on small logs: the picture is SVG that parses,
with one step trace per input that changed and one rate line per interrupt counter that moved,
drawn where the log says; a file that is no log is refused with a message.

Run by CTest: timeline_test.py PATH/TO/session_timeline.py
"""

import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

TOOL = Path(sys.argv.pop(1)) if len(sys.argv) > 1 else (
    Path(__file__).resolve().parents[2] / "scripts" / "session_timeline.py")
SVG = "{http://www.w3.org/2000/svg}"
HEADER = "timestamp,card,event,point or register,old value,new value,detail\r\n"


def stamp(seconds):
    return f"2026-12-13T05:41:{seconds:06.3f}+01:00"


# Card 1: IN 05 rises at 1 s and falls at 3 s, IN 20 rises at 2 s; card 0: IN 30 falls at 4 s
# (it was high before); card 1 counts TC interrupts at 10/s for two seconds, then nothing until a
# last one at 9 s. Rows of other kinds, quoted fields and a second run's start are in between.
SMALL_LOG = HEADER + "".join(line + "\r\n" for line in [
    f'{stamp(0)},,start,,,ql60258-panel 1.0.0,"driver: simulated cards 0, 1"',
    f"{stamp(0)},1,card_found,address,,D900-D9FF,QL60258_info = 0",
    f"{stamp(0.5)},1,output,OUT 30,0,1,QL60258_point_set = 0",
    f"{stamp(1)},1,input,IN 05,0,1,",
    f"{stamp(1)},1,tc_irq,tc_irq_count,0,10,+10 in 1.0 s (10.0/s)",
    f"{stamp(2)},1,input,IN 20,0,1,",
    f"{stamp(2)},1,tc_irq,tc_irq_count,10,20,+10 in 1.0 s (10.0/s)",
    f'{stamp(2.5)},1,error,QL60258_point_read,,7,"QL60258 Error   (Code# 7); 3 more, ""quoted"""',
    f"{stamp(3)},1,input,IN 05,1,0,",
    f"{stamp(4)},0,input,IN 30,1,0,port in output mode",
    f"{stamp(5)},,start,,,ql60258-panel 1.0.0,driver: libQL60258.so",
    f"{stamp(9)},1,tc_irq,tc_irq_count,20,21,+1 in 1.0 s (1.0/s)",
    f"{stamp(10)},,end,,,0,exit status 0",
])


class Timeline(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def run_tool(self, log_text, *options):
        log = Path(self.folder.name) / "night.csv"
        log.write_bytes(log_text.encode("utf-8"))
        done = subprocess.run([sys.executable, str(TOOL), str(log), *options],
                              capture_output=True, text=True, check=False)
        return done, log.with_suffix(".svg")

    def picture(self, log_text, *options):
        done, svg = self.run_tool(log_text, *options)
        self.assertEqual(done.returncode, 0, done.stderr)
        return ElementTree.parse(svg).getroot()  # fails the test unless it is well-formed XML

    @staticmethod
    def groups(root, kind):
        return [g for g in root.iter(SVG + "g") if g.get("class") == kind]

    @staticmethod
    def points(group):
        line = group.find(SVG + "polyline")
        return [tuple(float(v) for v in pair.split(",")) for pair in line.get("points").split()]

    def test_every_input_that_changed_gets_a_trace_of_its_own(self):
        root = self.picture(SMALL_LOG)
        self.assertEqual(root.tag, SVG + "svg")
        traces = self.groups(root, "trace")
        self.assertEqual([(g.get("data-card"), g.get("data-point")) for g in traces],
                         [("0", "IN 30"), ("1", "IN 05"), ("1", "IN 20")])
        for trace in traces:
            self.assertGreaterEqual(len(self.points(trace)), 4)

    def test_a_trace_steps_where_the_log_says(self):
        root = self.picture(SMALL_LOG)
        in05 = next(g for g in self.groups(root, "trace") if g.get("data-point") == "IN 05")
        points = self.points(in05)
        ys = sorted({y for _x, y in points})
        self.assertEqual(len(ys), 2)
        high, low = ys  # SVG's y grows downwards
        # Low from the start, up at 1 s, down at 3 s, low to the end (10 s).
        self.assertEqual([y for _x, y in points], [low, low, high, high, low, low])
        xs = [x for x, _y in points]
        start, end = xs[0], xs[-1]
        self.assertAlmostEqual((xs[1] - start) / (end - start), 0.1, places=2)
        self.assertAlmostEqual((xs[3] - start) / (end - start), 0.3, places=2)
        # IN 30 was high before it fell: its trace starts above where it ends.
        in30 = next(g for g in self.groups(root, "trace") if g.get("data-point") == "IN 30")
        self.assertLess(self.points(in30)[0][1], self.points(in30)[-1][1])

    def test_an_interrupt_counter_that_moved_gets_its_rate_over_each_summarys_second(self):
        root = self.picture(SMALL_LOG)
        rates = self.groups(root, "rate")
        self.assertEqual([(g.get("data-card"), g.get("data-counter")) for g in rates],
                         [("1", "tc_irq")])
        points = self.points(rates[0])
        zero = max(y for _x, y in points)
        xs = [x for x, _y in points]
        start, end = xs[0], xs[-1]
        shape = [(round((x - start) / (end - start), 2), "0" if y == zero else "rate")
                 for x, y in points]
        # Each summary's rate over the second before it: 0 to 2 s, then nothing until 8 to 9 s.
        self.assertEqual(shape, [(0.0, "0"), (0.0, "rate"), (0.1, "rate"), (0.2, "rate"),
                                 (0.2, "0"), (0.8, "0"), (0.8, "rate"), (0.9, "rate"), (0.9, "0"),
                                 (1.0, "0")])
        ten, one = points[1][1], points[6][1]
        self.assertAlmostEqual((zero - one) / (zero - ten), 0.1)

    def test_one_card_only(self):
        root = self.picture(SMALL_LOG, "--card", "0")
        self.assertEqual([g.get("data-point") for g in self.groups(root, "trace")], ["IN 30"])
        self.assertEqual(self.groups(root, "rate"), [])

    def test_a_log_without_changes_is_a_picture_that_says_so(self):
        root = self.picture(HEADER + f"{stamp(0)},,start,,,ql60258-panel 1.0.0,driver: x\r\n")
        self.assertEqual(self.groups(root, "trace"), [])
        texts = [t.text for t in root.iter(SVG + "text")]
        self.assertIn("No input changed and no interrupt was counted.", texts)

    def test_a_file_that_is_no_log_is_refused(self):
        done, svg = self.run_tool("name,value\r\na,1\r\n")
        self.assertEqual(done.returncode, 2)
        self.assertIn("not a session log", done.stderr)
        self.assertFalse(svg.exists())

    def test_a_row_with_a_bad_timestamp_is_refused_with_its_number(self):
        done, _svg = self.run_tool(HEADER + "yesterday,,start,,,x,y\r\n")
        self.assertEqual(done.returncode, 2)
        self.assertIn("row 2", done.stderr)


if __name__ == "__main__":
    unittest.main()
