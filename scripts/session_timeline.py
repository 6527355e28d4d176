#!/usr/bin/env python3
"""Turns a session log of the QL-60258 test panel into a timeline picture (SVG).

    scripts/session_timeline.py night.csv                 writes night.svg beside the log
    scripts/session_timeline.py night.csv -o out.svg      writes out.svg
    scripts/session_timeline.py night.csv --card 1        only card 1

Each input that changed while the log ran gets a step trace over time (high = 1), from the state
it had before its first change to the end of the log; each card whose DIO or TC interrupt counter
moved gets its interrupt rate as a line: each summary's rate over the second (or so) it sums up,
0 wherever there was no summary, since the counter then stood still.
The time axis shows the log's own local time. Python 3 standard library only.
"""

import argparse
import csv
import datetime
import math
import re
import sys
from pathlib import Path
from xml.sax.saxutils import escape, quoteattr

HEADER = ["timestamp", "card", "event", "point or register", "old value", "new value", "detail"]
RATE_EVENTS = {"dio_irq": "DIO interrupts/s", "tc_irq": "TC interrupts/s"}
RATE_IN_DETAIL = re.compile(r"\(([-+0-9.eE]+)/s\)")
SPAN_IN_DETAIL = re.compile(r" in ([0-9.]+) s")
SUMMARY_PERIOD = 1.0  # seconds a summary sums up when its row does not say

WIDTH = 1100
LABEL_WIDTH = 150
RIGHT_MARGIN = 24
TOP = 64
TRACE_HEIGHT = 22
RATE_HEIGHT = 80
AXIS_HEIGHT = 40
INPUT_COLOUR = "#008000"
RATE_COLOUR = "#1f4e9c"


class NotALog(Exception):
    """The file is not a session log of the panel."""


def read_log(path):
    """The rows of a log as dicts, their times as aware datetimes."""
    with open(path, newline="", encoding="utf-8", errors="replace") as file:
        reader = csv.reader(file)
        header = next(reader, None)
        if header != HEADER:
            raise NotALog(f"{path}: not a session log (the first row is not the log's header)")
        rows = []
        for number, record in enumerate(reader, start=2):
            if not record:
                continue
            if len(record) != len(HEADER):
                raise NotALog(f"{path}, row {number}: {len(record)} fields instead of 7")
            try:
                time = datetime.datetime.fromisoformat(record[0])
            except ValueError as error:
                raise NotALog(f"{path}, row {number}: {error}") from None
            rows.append(dict(zip(HEADER, record), time=time))
    if not rows:
        raise NotALog(f"{path}: the log has no rows")
    return rows


def point_key(point):
    """'IN 23' sorts by port and bit; anything else after."""
    match = re.fullmatch(r"IN (\d)(\d)", point)
    return (int(match.group(1)), int(match.group(2))) if match else (99, point)


def card_key(card):
    return (0, int(card)) if card.lstrip("-").isdigit() else (1, card)


def collect(rows, cards):
    """Input changes per (card, point) and interrupt rates per (card, event)."""
    inputs = {}
    rates = {}
    for row in rows:
        if cards and row["card"] not in cards:
            continue
        if row["event"] == "input":
            key = (row["card"], row["point or register"])
            inputs.setdefault(key, []).append((row["time"], row["old value"], row["new value"]))
        elif row["event"] in RATE_EVENTS:
            span_match = SPAN_IN_DETAIL.search(row["detail"])
            span = float(span_match.group(1)) if span_match else SUMMARY_PERIOD
            match = RATE_IN_DETAIL.search(row["detail"])
            if match:
                rate = float(match.group(1))
            else:
                try:
                    rate = (float(row["new value"]) - float(row["old value"])) / (span or 1.0)
                except ValueError:
                    continue
            rates.setdefault((row["card"], row["event"]), []).append((row["time"], rate, span))
    return inputs, rates


def level(text):
    return 1 if text.strip() not in ("", "0") else 0


def nice_step(span_seconds):
    for step in (1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600,
                 43200, 86400):
        if span_seconds / step <= 10:
            return step
    return 86400 * math.ceil(span_seconds / 86400 / 10)


def nice_ceiling(value):
    if value <= 0:
        return 1.0
    magnitude = 10 ** math.floor(math.log10(value))
    for factor in (1, 2, 2.5, 5, 10):
        if value <= factor * magnitude:
            return factor * magnitude
    return 10 * magnitude


class Picture:
    def __init__(self, start, end):
        self.start = start
        self.span = max((end - start).total_seconds(), 1.0)
        self.plot_width = WIDTH - LABEL_WIDTH - RIGHT_MARGIN
        self.grid = []  # drawn first, behind everything else
        self.parts = []

    def x(self, time):
        seconds = (time - self.start).total_seconds()
        return LABEL_WIDTH + self.plot_width * seconds / self.span

    def add(self, text):
        self.parts.append(text)


def points_text(points):
    """SVG points, consecutive duplicates dropped, a pixel column's steps kept in order."""
    kept = []
    for x, y in points:
        point = (round(x, 1), round(y, 1))
        if not kept or kept[-1] != point:
            kept.append(point)
    return " ".join(f"{x:g},{y:g}" for x, y in kept)


def step_trace(picture, changes, end, top):
    high, low = top + 3, top + TRACE_HEIGHT - 5
    y = lambda state: high if state else low
    state = level(changes[0][1])
    points = [(picture.x(picture.start), y(state))]
    for time, _old, new in changes:
        x = picture.x(time)
        points.append((x, y(state)))
        state = level(new)
        points.append((x, y(state)))
    points.append((picture.x(end), y(state)))
    return points


def rate_line(picture, samples, end, top, ceiling):
    """A step line: each summary's rate over the span it sums up, 0 where there was no summary
    (the counter stood still)."""
    bottom = top + RATE_HEIGHT - 8
    y = lambda rate: bottom - (RATE_HEIGHT - 16) * max(rate, 0.0) / ceiling
    points = [(picture.x(picture.start), y(0))]
    covered = picture.start  # the line is drawn up to here
    for time, rate, span in samples:
        begin = max(time - datetime.timedelta(seconds=span), covered)
        if begin > covered:  # a gap without summaries: down to 0 until this one's span begins
            points.append((picture.x(covered), y(0)))
            points.append((picture.x(begin), y(0)))
        points.append((picture.x(begin), y(rate)))
        points.append((picture.x(time), y(rate)))
        covered = time
    points.append((picture.x(covered), y(0)))
    points.append((picture.x(end), y(0)))
    return points, bottom


def text(x, y, content, anchor="start", size=12, extra=""):
    return (f'<text x="{x:g}" y="{y:g}" font-size="{size}" text-anchor="{anchor}"{extra}>'
            f"{escape(content)}</text>")


def draw(rows, source_name, cards=None):
    start = min(row["time"] for row in rows)
    end = max(row["time"] for row in rows)
    inputs, rates = collect(rows, cards)
    picture = Picture(start, end)

    y = TOP
    picture.add(text(12, 24, f"Session log {source_name}", size=16, extra=' font-weight="bold"'))
    picture.add(text(12, 44, f"{start.isoformat(timespec='seconds')} to "
                             f"{end.isoformat(timespec='seconds')}", size=12))

    for (card, point) in sorted(inputs, key=lambda k: (card_key(k[0]), point_key(k[1]))):
        changes = inputs[(card, point)]
        label = f"card {card}  {point}"
        picture.add(f'<g class="trace" data-card={quoteattr(card)} data-point={quoteattr(point)}>')
        picture.add(f"<title>{escape(label)}: {len(changes)} changes</title>")
        picture.add(text(12, y + TRACE_HEIGHT - 7, label))
        picture.add(f'<line x1="{LABEL_WIDTH}" y1="{y + TRACE_HEIGHT - 5}" '
                    f'x2="{WIDTH - RIGHT_MARGIN}" y2="{y + TRACE_HEIGHT - 5}" stroke="#dddddd"/>')
        picture.add(f'<polyline fill="none" stroke="{INPUT_COLOUR}" stroke-width="1.5" '
                    f'points="{points_text(step_trace(picture, changes, end, y))}"/>')
        picture.add("</g>")
        y += TRACE_HEIGHT

    for (card, event) in sorted(rates, key=lambda k: (card_key(k[0]), k[1])):
        samples = rates[(card, event)]
        ceiling = nice_ceiling(max(rate for _time, rate, _span in samples))
        points, bottom = rate_line(picture, samples, end, y, ceiling)
        label = f"card {card}  {RATE_EVENTS[event]}"
        picture.add(f'<g class="rate" data-card={quoteattr(card)} data-counter={quoteattr(event)}>')
        picture.add(f"<title>{escape(label)}</title>")
        picture.add(text(12, y + RATE_HEIGHT / 2, label))
        picture.add(text(LABEL_WIDTH - 6, y + 14, f"{ceiling:g}", anchor="end", size=10))
        picture.add(text(LABEL_WIDTH - 6, bottom, "0", anchor="end", size=10))
        picture.add(f'<line x1="{LABEL_WIDTH}" y1="{bottom}" x2="{WIDTH - RIGHT_MARGIN}" '
                    f'y2="{bottom}" stroke="#dddddd"/>')
        picture.add(f'<polyline fill="none" stroke="{RATE_COLOUR}" stroke-width="1.5" '
                    f'points="{points_text(points)}"/>')
        picture.add("</g>")
        y += RATE_HEIGHT

    if not inputs and not rates:
        picture.add(text(LABEL_WIDTH, y + 16, "No input changed and no interrupt was counted."))
        y += 2 * TRACE_HEIGHT

    # The time axis, in the log's local time.
    axis = y + 8
    picture.add(f'<g class="axis"><line x1="{LABEL_WIDTH}" y1="{axis}" '
                f'x2="{WIDTH - RIGHT_MARGIN}" y2="{axis}" stroke="black"/>')
    step = nice_step(picture.span)
    first = math.ceil(start.timestamp() / step) * step
    tick = first
    while tick <= end.timestamp() + 1e-6:
        moment = datetime.datetime.fromtimestamp(tick, tz=start.tzinfo)
        x = picture.x(moment)
        picture.add(f'<line x1="{x:g}" y1="{axis}" x2="{x:g}" y2="{axis + 5}" stroke="black"/>')
        picture.grid.append(f'<line x1="{x:g}" y1="{TOP}" x2="{x:g}" y2="{axis}" stroke="#eeeeee"/>')
        picture.add(text(x, axis + 18, moment.strftime("%H:%M:%S"), anchor="middle", size=10))
        tick += step
    picture.add("</g>")

    height = axis + AXIS_HEIGHT
    head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{height}" '
            f'viewBox="0 0 {WIDTH} {height}" font-family="sans-serif">')
    background = f'<rect width="{WIDTH}" height="{height}" fill="white"/>'
    return "\n".join([head, background, *picture.grid, *picture.parts, "</svg>", ""])


def main(arguments=None):
    parser = argparse.ArgumentParser(
        description="Turns a session log of the QL-60258 test panel into a timeline picture "
                    "(SVG): inputs as step traces, interrupt rates as lines.")
    parser.add_argument("log", type=Path, help="the session log (CSV) the panel wrote with --log")
    parser.add_argument("-o", "--output", type=Path,
                        help="the picture to write (default: the log's name with .svg)")
    parser.add_argument("--card", action="append", default=[],
                        help="only this card (repeatable; default: every card)")
    options = parser.parse_args(arguments)
    output = options.output or options.log.with_suffix(".svg")
    try:
        rows = read_log(options.log)
        picture = draw(rows, options.log.name, set(options.card))
        output.write_text(picture, encoding="utf-8")
    except (OSError, NotALog) as error:
        print(f"session_timeline: {error}", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
