#!/usr/bin/env python3
"""A second, independent writer of the canonical form that korrin signs and
hashes, written from the README alone, for the flow tests to compare with.

Reads a JSON array of documents on standard input and prints, one line per
document, the hexadecimal serialisation of the document as a Korscript
program holds it once imported with ENCODING: every JSON string is a byte
string (ENCODING hex or string), every key a text, numbers are the
interpreter's 32-bit integers or single-precision floats. With --signed the
line is the signed message: the domain prefix, then the serialisation.

Usage: canonical.py hex|string [--signed] < documents.json
"""
import json
import struct
import sys

DOMAIN = b"korrin-signature-v1:"


def item(tag, body):
    return tag.encode() + struct.pack(">I", len(body)) + body


def single(v):
    """The single-precision float the interpreter holds for v."""
    return struct.unpack(">f", struct.pack(">f", v))[0]


def number(v):
    if not (isinstance(v, int) and -2**31 <= v < 2**31):
        v = single(float(v))
        if v == v and v.is_integer() and -2**31 <= v < 2**31:
            v = int(v)
    if isinstance(v, int):
        return item("N", struct.pack(">q", v))
    if v != v:
        return item("R", bytes.fromhex("7ff8000000000000"))
    return item("R", struct.pack(">d", v))


def serialize(v, octet):
    if isinstance(v, bool):
        return item("B", b"\x01" if v else b"\x00")
    if isinstance(v, (int, float)):
        return number(v)
    if isinstance(v, str):
        return item("O", octet(v))
    if isinstance(v, list) or v == {}:
        return item("L", b"".join(serialize(x, octet) for x in v))
    entries = sorted((item("S", k.encode()), serialize(x, octet)) for k, x in v.items())
    return item("D", b"".join(k + x for k, x in entries))


def main():
    decoders = {"hex": bytes.fromhex, "string": str.encode}
    octet = decoders[sys.argv[1]]
    prefix = DOMAIN if "--signed" in sys.argv[2:] else b""
    for doc in json.load(sys.stdin):
        print((prefix + serialize(doc, octet)).hex())


main()
