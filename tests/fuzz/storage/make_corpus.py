#!/usr/bin/env python3
"""Writes the seed corpora of the storage fuzz targets: the container edge cases (corpus_load) and
series chunk sequences (corpus_series). Run from anywhere; the files land beside this script."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(length=10, stamp=0x11223344, kind=0xA1B2C3D4, total=1024, sig=b"MSDF"):
    h = sig + struct.pack("<HII", length, stamp, kind)
    h += b"\0" * max(0, total - len(h))
    return h[:total]


def chunk(cid, data):
    return struct.pack("<ii", cid, len(data)) + data


def series(header_size=44, master=0x677BAC2C, model=0xB34B6B3C, locale=1, dtype=0, count=0, points=b"",
           tmin=0x00FFFFFFFFFFFFFF, tmax=0, vmin=0x7FFFFFFF, vmax=0):
    head = struct.pack("<iIIIiiqqii", header_size, master, model, locale, dtype, count, tmin, tmax, vmin, vmax)
    if header_size > 44:
        head += b"\xee" * (header_size - 44)
    return head + points


def record(dtype, t, code, v1, v2):
    return [struct.pack("<qHi", t, code, v1), struct.pack("<qi", t, v1),
            struct.pack("<qHii", t, code, v1, v2), struct.pack("<qii", t, v1, v2)][dtype]


def points(dtype, n=3):
    return b"".join(record(dtype, 1000 * i - 5, 0x1002, -7 * i, 9 * i) for i in range(n))


LOAD = {
    "exact_1024": header(),
    "empty": b"",
    "three_bytes": b"MSD",
    "wrong_signature": header(sig=b"MSDX"),
    "no_length": header(total=5),
    "length_9": header(length=9),
    "record_cut": header(total=13),
    "short_header_14": header(total=14),
    "length_12": header(length=12) + chunk(5, b"abc"),
    "zero_size_chunk": header() + chunk(7, b"") + chunk(8, b"x"),
    "duplicate_ids": header() + chunk(9, b"first") + chunk(9, b"second"),
    "truncated_last_chunk": header() + chunk(1, b"ok") + chunk(2, b"cut here")[:12],
    "trailing_bytes": header() + chunk(1, b"ok") + b"zzzzz",
    "negative_size": header() + struct.pack("<ii", 3, -1) + b"q" * 16,
    "huge_size": header() + struct.pack("<ii", 3, 0x7FFFFFFF) + b"q" * 16,
    # A power loss: a good chunk, then zeros (the store tests make a 64 MiB sparse one).
    "zero_tail": header() + chunk(1001, b"name") + b"\0" * 4096,
    "measurement": header() + chunk(1001, "Замер".encode("cp1251")) + chunk(1003, struct.pack("<i", 1))
    + chunk(100001, series(dtype=0, count=3, points=points(0))) + chunk(100002, series(dtype=2, count=3, points=points(2))),
}

SERIES = {
    "layout_0": chunk(100001, series(dtype=0, count=3, points=points(0))),
    "layout_1": chunk(100001, series(dtype=1, count=3, points=points(1))),
    "layout_2": chunk(100001, series(dtype=2, count=3, points=points(2))),
    "layout_3": chunk(100001, series(dtype=3, count=3, points=points(3))),
    "empty_series": chunk(100001, series()),
    "header_size_52": chunk(100003, series(header_size=52, dtype=1, count=1, points=points(1, 1))),
    "id_bounds": chunk(99999, b"junk") + chunk(100000, series()) + chunk(100999, series(dtype=3))
    + chunk(101000, b"junk"),
    "header_size_43": chunk(100001, series(header_size=43)),
    "header_size_huge": chunk(100001, struct.pack("<i", 0x7FFFFFFF) + series()[4:]),
    "header_beyond_chunk": chunk(100001, series(header_size=60)[:50]),
    "head_cut": chunk(100001, series()[:30]),
    "no_header_size": chunk(100001, b"ab"),
    "data_type_7": chunk(100001, series(dtype=7)),
    "partial_record": chunk(100001, series(dtype=2, count=2, points=points(2, 1) + b"\1\2\3")),
    "wrong_point_count": chunk(100001, series(dtype=0, count=1000000, points=points(0, 2))),
    "cut_chunk": chunk(100001, series(dtype=0, count=3, points=points(0)))[:40],
}

for folder, files in (("corpus_load", LOAD), ("corpus_series", SERIES)):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(HERE, folder, name), "wb") as f:
            f.write(data)
