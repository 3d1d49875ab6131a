#!/usr/bin/env python3
# Writes the region path files of the batch job tests: the same records in both byte orders.
# Curves: a 20 x 20 square of lines (ended by a type 1 record), a circle of radius 5 about
# (10, 10) of two half-circle arcs (ended by type 1), and a line left open at the end of the
# file (dropped).
import struct

def records():
    sq = [(0, 0, 0), (20, 0, 0), (20, 20, 0), (0, 20, 0), (0, 0, 0)]
    yield (0, [])
    for a, b in zip(sq, sq[1:]):
        yield (2, list(a) + list(b))
    yield (1, [])
    yield (0, [])
    yield (3, [15, 10, 0, 5, 10, 0, 10, 10, 0, 10, 10, 1])
    yield (3, [5, 10, 0, 15, 10, 0, 10, 10, 0, 10, 10, 1])
    yield (1, [])
    yield (0, [])
    yield (2, [0, 0, 0, 1, 1, 0])

def write(path, order):
    out = bytearray()
    i = lambda v: out.extend(struct.pack(order + 'i', v))
    d = lambda v: out.extend(struct.pack(order + 'd', v))
    i(1); i(2); i(0)
    for _ in range(2): i(16); i(-1)
    for t, payload in records():
        i(8 * len(payload)); i(t)
        for v in payload: d(v)
        i(8 * len(payload)); i(t)
    for _ in range(2): i(16); i(-2)
    open(path, 'wb').write(out)

write('regions.pth', '<')
write('regions_be.pth', '>')
