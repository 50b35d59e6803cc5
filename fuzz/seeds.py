#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (corpus/<target>/), in each target's input form.

    fuzz/seeds.py build/bin/webcgi

The webcgi program's catalogue gives the request rows: one dispatch seed per code (a request
its row accepts, the daemon answering with one zeroed record) and answer seeds per response. Run
it again when codes are added, and commit what changes."""
import json
import os
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    d = os.path.join(HERE, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


# ---- FuzzedDataProvider's form: strings from the front, integers from the back -----------------

def fdp_string(text):
    """A string as ConsumeRandomLengthString reads it: backslashes doubled, ended by '\\' + other."""
    return text.replace(b"\\", b"\\\\") + b"\\n"


def fdp_input(strings, integers):
    """`integers` are (value, byte count) in the order the target consumes them."""
    back = b""
    for value, width in integers:
        # The first byte consumed is the input's last; each further byte is the next lower one.
        back = value.to_bytes(width, "little") + back
    return b"".join(fdp_string(s) for s in strings) + back


# ---- webcgi ---------------------------------------------------------------------------------------

def member_value(m):
    if m["type"] == "int":
        return max(m["min"], min(m["max"], 1))
    if m["type"] == "double":
        return max(m.get("min", 0), min(m.get("max", 1), 1.5))
    return {"text": "a", "array": [1], "object": {}}[m["type"]]


def dispatch_seeds(rows):
    for index, row in enumerate(rows):
        query, body, form = b"", b"", 0
        if row["intake"] == "json":
            form = 1
            body = json.dumps({m["key"]: member_value(m) for m in row["members"]}).encode()
        elif row["intake"] in ("number", "text"):
            query = b"1"
        elif row["intake"].startswith("upload"):
            form = 3
        strings = [query, body]
        if form == 3:
            body = (b"--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.bin\"\r\n\r\n"
                    b"data\r\n--b--\r\n")
            strings = [query, body, b"b"]
        record = bytes(max(row.get("recordSize", 0), 4))
        # the daemon answers the first message with its response and one zeroed record
        strings.append(record)
        integers = [(index, 2), (form, 1), (1, 1)]
        write("dispatch", row["code"].strip("/").replace("/", "_") or "root", fdp_input(strings, integers))


def dispatch_dictionary(rows):
    """JSON syntax and every member key the rows take."""
    words = ['"{"', '"}"', '"["', '"]"', '":"', '","', '"\\""', '"null"', '"true"', '"-1"', '"2147483648"',
             '"%22"', '"param:"', '" & "', '"--"', '"\\x0d\\x0a"', '"Content-Disposition: form-data; name="',
             '"filename="']
    keys = sorted({m["key"] for r in rows for m in r["members"]})
    words += ['"\\"%s\\":"' % k for k in keys]
    with open(os.path.join(HERE, "dispatch.dict"), "w") as f:
        f.write("# JSON syntax, intake markers and the member keys of every request row (fuzz/seeds.py).\n")
        f.write("".join(w + "\n" for w in words))


def answer_seeds(rows):
    answered = [r for r in rows if r.get("response")]
    for index, row in enumerate(answered):
        size = max(row.get("recordSize", 0), 4)
        head = struct.pack("<H", index)
        write("answers", "%d-zero" % row["response"], head + bytes(size))
        write("answers", "%d-two" % row["response"], head + bytes([1]) * (2 * size))


def multipart_seeds():
    t = b"multipart/form-data; boundary=XyZ\n"
    part = b"--XyZ\r\nContent-Disposition: form-data; name=\"%s\"%s\r\n%s\r\n%s\r\n"
    write("multipart", "field", t + part % (b"a", b"", b"", b"1") + b"--XyZ--\r\n")
    write("multipart", "file", t + part % (b"file", b"; filename=\"C:\\\\x\\\\fw.bin\"",
                                           b"Content-Type: application/octet-stream\r\n", b"\x00\x01\r\n--X") + b"--XyZ--\r\n")
    write("multipart", "two-parts-no-closing", t + part % (b"a", b"", b"", b"1") + part % (b"b", b"", b"", b"2") + b"--XyZ\r\n")
    write("multipart", "ends-after-delimiter", t + (part % (b"a", b"", b"", b"1"))[:-2])
    write("multipart", "quoted-boundary", b"multipart/form-data; charset=x; BOUNDARY=\"q q\"\n--\"q\r\n\r\n")
    write("multipart", "bare-lf-headers", t + b"--XyZ\nContent-Disposition: form-data; name=f; filename=g\n\nbody\r\n--XyZ--")


# ---- update ---------------------------------------------------------------------------------------

def image_seeds():
    names = [b"bld", b"ker", b"fs", b"cmd", b"jpg"]
    versions = [0x0701021B, 0x0701000D, 0x47090010, 0x00010001, 0x07010002]
    parts = [bytes([i + 1]) * 2048 for i in range(4)]
    header = b""
    offset = 2048
    for i, name in enumerate(names):
        data = parts[i] if i < len(parts) else b""
        header += struct.pack("<6I52sI", offset if data else 0, len(data), versions[i], 0, i >= 2,
                              0x07E60712, name, zlib.crc32(data))
        offset += len(data)
    header += bytes(80 * (7 - len(names)))
    header += b"2022-07-18 12:00:00".ljust(32, b"\0") + b"9.0.16".ljust(8, b"\0")
    header = header.ljust(2048, b"\0")
    image = header + b"".join(parts)
    write("image", "four-parts", image)
    write("image", "ends-inside-a-part", image[:-1000])
    write("image", "header-only", header)
    write("image", "short", header[:2047])


def bootenv_seeds():
    variables = [b"bootargs=mem=1024M console=ttyAMA0,115200 ubi.mtd=fs1 root=ubi0:rootfs rw rootfstype=ubifs",
                 b"bootcmd=nand read 0x82000000 ker1 0x500000; bootm 0x82000000",
                 b"uboot=name:uboot\tver:0x47010200\tsize:524288\tdate:0x07e60712 ",
                 b"fs1=name:fs1\tver:0x47090010\tsize:8388608\tdate:0x07e60712 ",
                 b"ver=U-Boot 2010.06 (71.2.3.4)", b"bootState=None", b"sn=12345"]
    data = b"\0".join(variables) + b"\0\0"
    for name, control, flag1, flag2 in (("both-valid", 3, 1, 2), ("wrapped-flags", 3, 255, 0),
                                        ("copy2-only", 2, 7, 7), ("none-valid", 0, 0, 0),
                                        ("nand-copy2-bad", 3 | 4 | 8, 1, 2), ("switch-slot", 3 | 32, 1, 2)):
        write("bootenv", name, bytes([control, flag1, flag2]) + data + data)


def main():
    webcgi = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "bin", "webcgi")
    env = {k: v for k, v in os.environ.items() if k not in ("GATEWAY_INTERFACE", "REQUEST_METHOD")}
    rows = json.loads(subprocess.run([webcgi, "--catalogue"], check=True, capture_output=True, env=env).stdout)
    dispatch_seeds(rows)
    dispatch_dictionary(rows)
    answer_seeds(rows)
    multipart_seeds()
    image_seeds()
    bootenv_seeds()


if __name__ == "__main__":
    main()
