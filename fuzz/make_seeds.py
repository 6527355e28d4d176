#!/usr/bin/env python3
"""Writes the kept seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Each seed is a small input that means something to its target: a text the panel meets, a command
line a user types, a sequence of driver calls a session makes. The binary seeds are written the
way libFuzzer's FuzzedDataProvider reads them back (integers from the end of the input, most
significant byte first; the remaining bytes from the front).

Run it by hand after changing a seed or a target's input format: ./fuzz/make_seeds.py
"""

import pathlib
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


class Provider:
    """Builds an input that FuzzedDataProvider consumes in the order of the calls made here."""

    def __init__(self):
        self.consumed = bytearray()  # the bytes in the order they are consumed
        self.front = b""

    def in_range(self, low, high, value):
        span = high - low
        assert low <= value <= high
        offset, count = 0, 0
        while offset < 64 and (span >> offset) > 0:
            offset += 8
            count += 1
        self.consumed += (value - low).to_bytes(count, "big") if count else b""
        return self

    def boolean(self, value):
        return self.in_range(0, 255, 1 if value else 0)

    def int16(self, value):
        return self.in_range(-(1 << 15), (1 << 15) - 1, value)

    def int32(self, value):
        return self.in_range(-(1 << 31), (1 << 31) - 1, value)

    def uint64(self, value):
        return self.in_range(0, (1 << 64) - 1, value)

    def int64(self, value):
        return self.in_range(-(1 << 63), (1 << 63) - 1, value)

    def remaining(self, data):
        self.front = data
        return self

    def data(self):
        return self.front + bytes(reversed(self.consumed))


def double_bits(value):
    return struct.unpack("<Q", struct.pack("<d", value))[0]


# ---- simulated_cards: the operations of simulated_cards_fuzzer.cpp

NAMED_CARDS = [0, 5, 47, 1, 46, 48, -1, 32767]
ROUTINES = [
    "initial", "close", "info", "config_read", "config_set", "port_read", "port_set",
    "point_read", "point_set", "debounce_time_set", "debounce_time_read", "IRQ_mask_set",
    "IRQ_mask_read", "IRQ_status_read", "IRQ_polarity_set", "IRQ_polarity_read",
    "IRQ_process_link", "IRQ_enable", "IRQ_disable", "TC_read", "TC_set", "timer_set",
    "timer_start", "timer_stop",
]
# The valid range of each 16-bit argument, as the fuzzer asks for it.
ARGUMENTS = {
    "config_set": [(0, 63)], "port_read": [(0, 5)], "port_set": [(0, 5), (0, 255)],
    "point_read": [(0, 5), (0, 7)], "point_set": [(0, 5), (0, 7), (0, 1)],
    "debounce_time_set": [(0, 5), (0, 3)], "debounce_time_read": [(0, 5)],
    "IRQ_mask_set": [(0, 1), (0, 255)], "IRQ_mask_read": [(0, 1)], "IRQ_status_read": [(0, 2)],
    "IRQ_polarity_set": [(0, 255)], "TC_read": [(0, 2)], "TC_set": [(0, 2)],
}


class Session:
    def __init__(self):
        self.p = Provider()

    def op(self, index):
        self.p.in_range(0, 9, index)

    def call(self, routine, card=5, *arguments, value32=None):
        self.op(5)
        self.p.in_range(0, len(NAMED_CARDS) - 1, NAMED_CARDS.index(card))
        self.p.in_range(0, 15, 1)  # out-cells given
        self.p.in_range(0, len(ROUTINES) - 1, ROUTINES.index(routine))
        for (low, high), value in zip(ARGUMENTS.get(routine, []), arguments):
            self.p.boolean(False).in_range(low - 1, high + 1, value)
        if routine == "TC_set":
            if -1 <= value32 <= 2:
                self.p.boolean(True).in_range(-1, 2, value32)
            else:
                self.p.boolean(False).int32(value32)
        if routine == "timer_set":
            self.p.int32(value32)
        return self

    def advance(self, microseconds):
        self.op(0)
        if microseconds <= 300_000:
            self.p.boolean(True).in_range(0, 300_000, microseconds)
        else:
            self.p.boolean(False).in_range(0, 1 << 34, microseconds)
        return self

    def deliver(self, read_status):
        self.op(1)
        self.p.boolean(read_status)
        return self

    def field(self, card, port, value):
        self.op(2)
        self.p.in_range(0, len(NAMED_CARDS) - 1, NAMED_CARDS.index(card))
        self.p.boolean(False).in_range(-1, 6, port)
        self.p.in_range(0, 255, value)
        return self

    def fail(self, routine, status, card=None):
        self.op(3)
        self.p.in_range(0, len(ROUTINES) - 1, ROUTINES.index(routine))
        self.p.in_range(1000, 1999, status)
        self.p.boolean(card is not None)
        if card is not None:
            self.p.in_range(0, len(NAMED_CARDS) - 1, NAMED_CARDS.index(card))
        return self

    def snapshot(self, card=5):
        self.op(4)
        self.p.in_range(0, len(NAMED_CARDS) - 1, NAMED_CARDS.index(card))
        return self

    def data(self):
        return self.p.data()


def simulated_cards_seeds():
    tc_interrupts = (Session().call("initial").call("IRQ_process_link").call("IRQ_enable")
                     .call("IRQ_mask_set", 5, 1, 1).call("timer_set", value32=999)
                     .call("timer_start"))
    for _ in range(4):
        tc_interrupts.advance(1000).deliver(True)
    tc_interrupts.call("TC_read", 5, 2).snapshot()

    unacknowledged = (Session().call("initial").call("IRQ_process_link").call("IRQ_enable")
                      .call("IRQ_mask_set", 5, 1, 1).call("timer_set", value32=99)
                      .call("timer_start").advance(200).deliver(False).advance(200)
                      .deliver(False).call("IRQ_status_read", 5, 1).advance(200).deliver(True))

    dio_edges = (Session().call("initial").call("IRQ_process_link", 0).call("IRQ_enable", 0)
                 .call("IRQ_mask_set", 0, 0, 255).call("IRQ_polarity_set", 0, 0x0F)
                 .field(0, 0, 0xFF).advance(10).deliver(True).field(0, 0, 0x00).advance(10)
                 .deliver(True).call("IRQ_status_read", 0, 0))

    loopback = (Session().call("initial").call("config_set", 47, 0b000111)
                .call("port_set", 47, 0, 0xA5).call("point_set", 47, 1, 3, 1)
                .call("debounce_time_set", 47, 3, 2).advance(5000).call("point_read", 47, 3, 2)
                .call("port_read", 47, 3).call("config_read", 47).snapshot(47))

    planted = (Session().call("initial").fail("config_read", 1005).call("config_read")
               .fail("IRQ_status_read", 1001, 5).call("IRQ_status_read", 5, 0)
               .fail("initial", 1999).call("close").call("initial").call("info", 46)
               .call("info", 48))

    wrapping = (Session().call("initial").call("TC_set", 5, 1, value32=-1)
                .call("TC_set", 5, 2, value32=3).call("TC_set", 5, 0, value32=1)
                .advance(1 << 33).call("TC_read", 5, 2).call("timer_stop").call("TC_read", 5, 0))

    closed = (Session().call("config_read").call("initial").call("IRQ_process_link")
              .call("IRQ_enable").call("close").advance(1000).deliver(True).snapshot())

    return {
        "tc_interrupts_acknowledged": tc_interrupts.data(),
        "tc_interrupt_waits_for_status_read": unacknowledged.data(),
        "dio_edges_both_polarities": dio_edges.data(),
        "loopback_ports_and_debounce": loopback.data(),
        "planted_failures_and_absent_cards": planted.data(),
        "counter_wraps_over_hours": wrapping.data(),
        "close_unlinks_every_card": closed.data(),
    }


# ---- number_to_text: int64, int32, int16, double bits, double, double bits, pattern

def number_seed(i64, i32, i16, bits, pattern_value, pattern):
    p = Provider().int64(i64).int32(i32).int16(i16).uint64(double_bits(bits))
    # ConsumeFloatingPoint<double>: a byte for the half of the range, then 8 bytes of position;
    # zeros give the lowest double, so the seeds leave this one to the fuzzer.
    p.boolean(False).uint64(0)
    p.uint64(double_bits(pattern_value))
    return p.remaining(pattern).data()


def number_to_text_seeds():
    return {
        "period_of_65536": number_seed(0, 65536, -1, 0.065537, 0.065537, b"0.0000"),
        "largest_time_constant": number_seed(4294967295, -1, -32768, 4294.967296, 4294.967296,
                                             b"0.0000"),
        "point_label": number_seed(-1, 2147483647, 32767, 2.5, 7.0, b"00"),
        "ties_to_even": number_seed(-(1 << 63), -2147483648, 255, -2.5, 1.00005, b"0.0000"),
        "odd_pattern": number_seed(1 << 53, 32768, 0, 32767.5, 123.456, b"0.0.00#0"),
    }


# ---- the texts and command lines

TEXTS = {
    "card_list_entry": b" 3", "selector_text": b"3", "trailing_letters": b"12abc",
    "no_number": b"abc", "negative": b"-7", "half": b"2.5", "exponent": b"1e3",
    "hex_lower": b"&h1F", "hex_minus_one": b"&HFFFF", "hex_above_16_bits": b"&H10000",
    "octal": b"&O17", "inner_blank": b"1 2", "point_first": b".5",
    "largest_unsigned": b"4294967295", "beyond_double": b"1e400", "below_double": b"1e-400",
    "signed_exponent": b"-2.5E-3x", "tab_and_line_feed": b"\t4\n2",
}

DRIVER_OPTIONS = {
    "simulate": [b"--simulate"], "simulate_list": [b"--simulate=2,5"],
    "blank_list": [b"--simulate= "], "library_list": [b" 0 , 1 "],
    "fail": [b"--simulate", b"--sim-fail=QL60258_config_set:5"],
    "fail_next": [b"--simulate=1", b"--sim-fail", b"QL60258_close:-3"],
    "stuck": [b"--simulate=0", b"--sim-defect=stuck1:0:IN23"],
    "bridge": [b"--simulate=1", b"--sim-defect=bridge-and:1:OUT41,OUT42"],
    "open_line": [b"--simulate=0", b"--sim-defect=open:0:23"],
    "no_irq": [b"--simulate=0", b"--sim-defect=no-irq:0:IN05"],
    "counter": [b"--simulate=0", b"--sim-defect=counter-fast:0:5"],
    "driver": [b"--driver", b"/opt/ql/libQL60258.so"], "trace": [b"--trace=out.txt"],
    "driver_and_simulate": [b"--driver=x.so", b"--simulate"],
    "file_name_not_utf8": [b"--trace", b"\xff\xfe.txt"],
}

SELFTEST = {
    "quick_card": [b"--quick", b"--card", b"3", b"--card=3", b"--simulate=3"],
    "junit": [b"--junit", b"report.xml", b"--simulate"], "help": [b"--help"],
    "version": [b"--version"], "unknown": [b"--frobnicate"], "card_out_of_range": [b"--card=48"],
}

PANEL = {
    "simulate": [b"--simulate"],
    "faults": [b"--simulate=2,5", b"--sim-fail=QL60258_initial:-3"],
    "defect": [b"--simulate=0", b"--sim-defect=stuck0:0:OUT00"],
    "driver": [b"--driver", b"./lib.so"], "trace": [b"--trace", b"trace.txt", b"--simulate"],
    "log": [b"--simulate=1", b"--log", b"session.csv"],
    "latin1_names": [b"--log=sessi\xf3n.csv", b"--trace", b"tr\xe4ce.txt", b"--simulate"],
    "utf8_name": [b"--driver", b"./\xc3\xa9t\xc3\xa9/\xf0\x9f\x98\x80.so"],
    "help": [b"--help"], "version": [b"-v"], "positional": [b"extra"],
    "driver_and_simulate": [b"--driver=a.so", b"--simulate"],
}


def write(target, seeds):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


def command_lines(lines):
    return {name: b"\0".join(arguments) for name, arguments in lines.items()}


def main():
    write("text_to_number", TEXTS)
    write("number_to_text", number_to_text_seeds())
    write("driver_options", command_lines(DRIVER_OPTIONS))
    write("selftest_command_line", command_lines(SELFTEST))
    write("panel_command_line", command_lines(PANEL))
    write("simulated_cards", simulated_cards_seeds())


if __name__ == "__main__":
    main()
