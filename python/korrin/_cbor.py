"""A small CBOR decoder for the documents korrin prints.

It reads what korrin's encoder writes (integers, byte and text strings,
arrays, maps, floats, the simple values) and refuses anything else, so a
Korscript result printed as CBOR comes back as Python values.
"""

from __future__ import annotations

import math
import struct
from typing import Any

_MAX_DEPTH = 1000


class CBORDecodeError(ValueError):
    """The bytes are not one well-formed CBOR document."""


class _Reader:
    def __init__(self, data: bytes) -> None:
        self.data = data
        self.at = 0

    def take(self, count: int) -> bytes:
        if count > len(self.data) - self.at:
            raise CBORDecodeError("input too short")
        piece = self.data[self.at:self.at + count]
        self.at += count
        return piece

    def argument(self, info: int) -> int:
        if info < 24:
            return info
        widths = {24: 1, 25: 2, 26: 4, 27: 8}
        if info not in widths:
            raise CBORDecodeError(f"unsupported additional information {info}")
        return int.from_bytes(self.take(widths[info]), "big")

    def item(self, depth: int = 0) -> Any:
        if depth > _MAX_DEPTH:
            raise CBORDecodeError("document nested too deeply")
        initial = self.take(1)[0]
        major, info = initial >> 5, initial & 0x1F
        if major == 7:
            return self.simple(info)
        value = self.argument(info)
        if major == 0:
            return value
        if major == 1:
            return -1 - value
        if major == 2:
            return self.take(value)
        if major == 3:
            return self.take(value).decode("utf-8")
        if major == 4:
            return [self.item(depth + 1) for _ in range(value)]
        if major == 5:
            return self.mapping(value, depth)
        raise CBORDecodeError("tags are not part of korrin's documents")

    def mapping(self, count: int, depth: int) -> dict:
        result = {}
        for _ in range(count):
            key = self.item(depth + 1)
            if isinstance(key, (list, dict)):
                raise CBORDecodeError("a map key must be a number or a string")
            result[key] = self.item(depth + 1)
        return result

    def simple(self, info: int) -> Any:
        constants = {20: False, 21: True, 22: None, 23: None}
        if info in constants:
            return constants[info]
        if info == 25:
            return _half_float(self.take(2))
        if info == 26:
            return struct.unpack(">f", self.take(4))[0]
        if info == 27:
            return struct.unpack(">d", self.take(8))[0]
        raise CBORDecodeError(f"unsupported simple value {info}")


def _half_float(two: bytes) -> float:
    half = int.from_bytes(two, "big")
    exponent, fraction = (half >> 10) & 0x1F, half & 0x3FF
    sign = -1.0 if half & 0x8000 else 1.0
    if exponent == 0:
        return sign * math.ldexp(fraction, -24)
    if exponent == 31:
        return sign * math.inf if fraction == 0 else math.nan
    return sign * math.ldexp(fraction + 1024, exponent - 25)


def decode(data: bytes) -> Any:
    """The value of one CBOR document that fills data exactly."""
    reader = _Reader(data)
    value = reader.item()
    if reader.at != len(data):
        raise CBORDecodeError("bytes after the end of the document")
    return value
