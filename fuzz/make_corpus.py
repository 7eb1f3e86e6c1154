#!/usr/bin/env python3
"""Rebuilds the seed corpus of the fuzz targets with zindora-cli.

    fuzz/make_corpus.py build/bin/zindora-cli

Small boxes (plain, encrypted files, encrypted archive, solid, stored,
segmented, empty with a comment) become the seeds of the archive readers;
the other targets get the same bytes in their own input layout, and the
model run a few fixed sequences of choices.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

KEY = "fuzzing key 1"  # the key fuzz_support.h answers every prompt with
HERE = os.path.dirname(os.path.abspath(__file__))


def cli(tool, *args, cwd):
    subprocess.run([tool, "-q", "--raw-key", *args], cwd=cwd, check=True, input=KEY + "\n",
                   text=True, stdout=subprocess.DEVNULL)


def make_sources(folder):
    os.makedirs(os.path.join(folder, "src", "sub", "empty"))
    with open(os.path.join(folder, "src", "a.txt"), "w") as out:
        out.write("hello zindora\n")
    with open(os.path.join(folder, "src", "sub", "numbers.txt"), "w") as out:
        out.write("".join(f"{n}\n" for n in range(700)))
    with open(os.path.join(folder, "src", "sub", "mixed.bin"), "wb") as out:
        state = 1
        noise = bytearray()
        for _ in range(3000):  # incompressible, so the segmented box needs several files
            state = (state * 1103515245 + 12345) % 2**31
            noise.append(state >> 23)
        out.write(bytes(noise))


def make_boxes(tool, work):
    """Returns {name: [segment bytes, ...]} of every box written."""
    variants = {
        "plain": [],
        "stored": ["--level", "none"],
        "encrypted-files": ["--encrypt"],
        "encrypted-archive": ["--crypt-archive"],
        "solid": ["--solid"],
        "comment": ["--comment", "a comment"],
        "segmented": ["--block-size", "1024", "--volume-size", "3k"],
    }
    boxes = {}
    for name, options in variants.items():
        cli(tool, "a", *options, f"{name}.diz", "src", cwd=work)
    cli(tool, "c", "empty.diz", "only a comment", cwd=work)
    for name in [*variants, "empty"]:
        segments = [f"{name}.diz"]
        while os.path.exists(os.path.join(work, f"{name}-{len(segments) + 1:03d}.diz")):
            segments.append(f"{name}-{len(segments) + 1:03d}.diz")
        boxes[name] = [open(os.path.join(work, s), "rb").read() for s in segments]
    return boxes


def elf_with_version_note(archive):
    """A minimal 64-bit ELF file whose version note puts the archive right after it."""
    def note(code_size):
        desc = f"SFXCodeSize={code_size}\0TagInfoSize=0\0".encode()
        desc += b"\0" * (-len(desc) % 4)
        return struct.pack("<III", 8, len(desc), 1) + b"Zindora\0" + desc
    size = 64 + 2 * 64 + len(note(0))
    body = note(size)
    size = 64 + 2 * 64 + len(body)
    body = note(size)
    ident = b"\x7fELF" + bytes([2, 1, 1]) + b"\0" * 9
    header = ident + struct.pack("<HHIQQQIHHHHHH", 2, 62, 1, 0, 0, 64, 0, 64, 0, 0, 64, 2, 0)
    null_section = b"\0" * 64
    note_section = struct.pack("<IIQQQQIIQQ", 0, 7, 0, 0, 192, len(body), 0, 0, 4, 0)
    return header + null_section + note_section + body + archive


def segments_input(segments):
    """The segments target's layout: flags, lengths of all but the last, bytes."""
    parts = segments if len(segments) > 1 else [segments[0], b""]
    parts = parts[:3] if len(parts) <= 3 else [*parts[:2], b"".join(parts[2:])]
    flags = 1 if len(parts) == 3 else 0
    return bytes([flags]) + b"".join(struct.pack("<I", len(p)) for p in parts[:-1]) + b"".join(parts)


def roundtrip_inputs():
    def file(choice, data):
        return bytes([choice]) + struct.pack("<H", len(data)) + data
    text = b"".join(b"line %d\n" % n for n in range(300))
    return {
        "plain": bytes([0x01, 0]) + file(0, b"hello") + file(1, text),
        "encrypted-solid": bytes([0x0F, 1]) + file(2, text) + file(3, b"") + file(4, b"x" * 3000),
        "segmented-stored": bytes([0xC0, 0]) + file(5, text) + file(0, bytes(range(256)) * 8),
    }


def model_inputs():
    """Each byte answers one choice of the model run: a few fixed sequences."""
    inputs = {}
    for seed, length in ((1, 24), (2, 64), (3, 128), (4, 256), (5, 512)):
        state = seed
        data = bytearray()
        for _ in range(length):
            state = (state * 1103515245 + 12345) % 2**31
            data.append(state >> 23)
        inputs[f"sequence-{seed}"] = bytes(data)
    return inputs


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def main():
    tool = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="zindora-corpus-")
    try:
        make_sources(work)
        boxes = make_boxes(tool, work)
    finally:
        shutil.rmtree(work)
    for name, segments in boxes.items():
        if len(segments) == 1:
            for target in ("open", "walk", "extract"):
                write(target, f"{name}.diz", segments[0])
            write("header", name, segments[0][:600])
        write("segments", name, segments_input(segments))
    for name in ("plain", "encrypted-files", "solid"):
        write("sfx", f"{name}.exe", elf_with_version_note(boxes[name][0]))
    write("sfx", "bare.exe", boxes["plain"][0])
    for name, data in roundtrip_inputs().items():
        write("roundtrip", name, data)
    for name, data in model_inputs().items():
        write("model", name, data)


if __name__ == "__main__":
    main()
