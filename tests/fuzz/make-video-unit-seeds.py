#!/usr/bin/env python3
"""Writes the seeds of the video-unit fuzz target that sit at its size limits: units at and just over the
largest unit the socket gathers (8 MiB), and parameter sets at and just over the largest picture and the
most reference pictures the decoder takes. Inputs use the target's "pieces with fill" framing (mode 2):
each frame is a piece (2-byte length, bytes) followed by a 3-byte count of fill bytes and the fill byte, so an
8 MiB unit takes a few bytes of input. Usage: make-video-unit-seeds.py <corpus folder>"""
import os
import struct
import sys

MAX_UNIT_BYTES = 8 * 1024 * 1024
START = b"\x00\x00\x00\x01"


class Bits:
    def __init__(self):
        self.bits = []

    def u(self, value, count):
        self.bits += [(value >> i) & 1 for i in range(count - 1, -1, -1)]

    def ue(self, value):
        coded = value + 1
        length = coded.bit_length() - 1
        self.u(0, length)
        self.u(coded, length + 1)

    def nal(self, header):
        bits = self.bits + [1]
        bits += [0] * (-len(bits) % 8)
        payload = bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))
        out, zeros = bytearray([header]), 0
        for b in payload:
            if zeros >= 2 and b <= 3:
                out.append(3)
                zeros = 0
            zeros = zeros + 1 if b == 0 else 0
            out.append(b)
        return bytes(out)


def sps(width, height, references):
    b = Bits()
    b.u(66, 8)
    b.u(0xC0, 8)
    b.u(52, 8)
    b.ue(0)  # seq_parameter_set_id
    b.ue(0)  # log2_max_frame_num_minus4
    b.ue(2)  # pic_order_cnt_type
    b.ue(references)
    b.u(0, 1)
    b.ue(width // 16 - 1)
    b.ue(height // 16 - 1)
    b.u(1, 1)  # frame_mbs_only_flag
    b.u(1, 1)  # direct_8x8_inference_flag
    b.u(0, 1)  # no cropping
    b.u(0, 1)  # no VUI
    return b.nal(0x67)


def pps():
    b = Bits()
    b.ue(0)
    b.ue(0)
    b.u(0, 2)
    b.ue(0)
    b.ue(0)
    b.ue(0)
    b.u(0, 3)
    b.ue(0)
    b.ue(0)
    b.ue(0)
    b.u(4, 3)
    return b.nal(0x68)


def idr_slice():
    b = Bits()
    b.ue(0)  # first_mb_in_slice
    b.ue(7)  # I slice
    b.ue(0)
    b.u(0, 4)  # frame_num
    b.ue(0)  # idr_pic_id
    b.u(0, 2)
    b.ue(0)  # slice_qp_delta
    b.ue(1)  # no deblocking
    return b.nal(0x65)


def key_unit(width=64, height=64, references=1):
    return START + b"\x09\xf0" + START + sps(width, height, references) + START + pps() + START + idr_slice()


def frame(piece, fill=0, fill_byte=0x5A):
    return struct.pack(">H", len(piece)) + piece + struct.pack(">I", fill)[1:] + bytes([fill_byte])


def seed(*frames):
    return b"\x02" + b"".join(frames)


def main():
    folder = sys.argv[1]
    slice_head = START + b"\x41\x9a"
    next_unit = frame(START + b"\x09\xf0")
    seeds = {
        # A picture's unit of exactly the largest size gathered, then one a byte over it (dropped up to the
        # next unit start), each ended by the next unit.
        "unit_at_size_limit": seed(frame(key_unit()), frame(slice_head, MAX_UNIT_BYTES - len(slice_head)),
                                   next_unit),
        "unit_over_size_limit": seed(frame(key_unit()), frame(slice_head, MAX_UNIT_BYTES + 1 - len(slice_head)),
                                     next_unit),
        # The same largest unit in 64 KiB frames that continue it (no start code at their front).
        "unit_at_size_limit_in_frames": seed(frame(key_unit()), frame(slice_head, 65536 - len(slice_head)),
                                             *[frame(b"\x5a", 65535)] * (MAX_UNIT_BYTES // 65536 - 1),
                                             next_unit),
        # Parameter sets of the largest picture decoded, of one a macroblock column wider, and of far larger
        # ones; the most reference pictures of the largest size, and one more.
        "picture_at_size_limit": seed(frame(key_unit(4096, 2304)), next_unit),
        "picture_over_size_limit": seed(frame(key_unit(4112, 2304)), next_unit),
        "picture_16384x16384": seed(frame(key_unit(16384, 16384)), next_unit),
        "references_at_limit": seed(frame(key_unit(4096, 2304, 5)), next_unit),
        "references_over_limit": seed(frame(key_unit(4096, 2304, 6)), next_unit),
    }
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
