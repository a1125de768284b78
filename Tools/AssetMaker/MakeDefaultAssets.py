#!/usr/bin/env python3
"""Writes the default textures (DDS) and cursors (BMP) of the asset folder
from DefaultAssets.json and the cursor pictures beside it.

    python3 Tools/AssetMaker/MakeDefaultAssets.py [--check]

The files are tiny and committed; run this after editing a source. With
--check nothing is written and the exit code tells whether the committed
files match their sources.
"""
import json
import pathlib
import struct
import sys

HERE = pathlib.Path(__file__).resolve().parent
ASSETS = HERE.parent.parent / "Assets"

DXGI_FORMAT_R8G8B8A8_UNORM = 28
DDSD_CAPS, DDSD_HEIGHT, DDSD_WIDTH, DDSD_PITCH, DDSD_PIXELFORMAT = 0x1, 0x2, 0x4, 0x8, 0x1000
DDPF_FOURCC = 0x4
DDSCAPS_COMPLEX, DDSCAPS_TEXTURE = 0x8, 0x1000
DDSCAPS2_CUBEMAP_ALL_FACES = 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x8000
D3D10_RESOURCE_DIMENSION_TEXTURE2D = 3
D3D11_RESOURCE_MISC_TEXTURECUBE = 0x4


def dds(size, color, cube):
    """A DDS file with the DX10 header: RGBA8, one mip, one colour."""
    faces = 6 if cube else 1
    pixel_format = struct.pack("<II4s5I", 32, DDPF_FOURCC, b"DX10", 0, 0, 0, 0, 0)
    header = struct.pack(
        "<7I44s32s5I",
        124,
        DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT,
        size, size, size * 4, 0, 1,
        bytes(44),
        pixel_format,
        DDSCAPS_TEXTURE | (DDSCAPS_COMPLEX if cube else 0),
        DDSCAPS2_CUBEMAP_ALL_FACES if cube else 0, 0, 0, 0)
    dx10 = struct.pack("<5I", DXGI_FORMAT_R8G8B8A8_UNORM, D3D10_RESOURCE_DIMENSION_TEXTURE2D,
                       D3D11_RESOURCE_MISC_TEXTURECUBE if cube else 0, 1, 0)
    pixels = bytes(color) * (size * size * faces)
    return b"DDS " + header + dx10 + pixels


def bmp(rows, palette):
    """A 32-bit BMP with a BITMAPV4HEADER and an alpha mask, rows bottom-up."""
    height, width = len(rows), len(rows[0])
    data = bytearray()
    for row in reversed(rows):
        for ch in row:
            r, g, b, a = palette[ch]
            data += bytes((b, g, r, a))
    info = struct.pack("<IiiHHIIiiII4I4s36s3I", 108, width, height, 1, 32, 3, len(data), 2835, 2835, 0, 0,
                       0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, b"BGRs", bytes(36), 0, 0, 0)
    offset = 14 + len(info)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    return file_header + info + bytes(data)


def picture(path):
    lines = path.read_text().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    width = max(len(line) for line in lines)
    return [line.ljust(width) for line in lines]


def outputs():
    source = json.loads((HERE / "DefaultAssets.json").read_text())
    for texture in source["Textures"]:
        yield (ASSETS / texture["Folder"] / (texture["Name"] + ".dds"),
               dds(texture["Size"], texture["Color"], texture.get("Cube", False)))
    palette = source["CursorColors"]
    for cursor in source["Cursors"]:
        yield (ASSETS / cursor["Folder"] / (cursor["Name"] + ".bmp"),
               bmp(picture(HERE / cursor["Picture"]), palette))


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for path, content in outputs():
        if check:
            if not path.exists() or path.read_bytes() != content:
                stale.append(path)
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        temporary = path.with_suffix(path.suffix + ".tmp")
        temporary.write_bytes(content)
        temporary.replace(path)
        print(f"wrote {path.relative_to(ASSETS.parent)} ({len(content)} bytes)")
    for path in stale:
        print(f"out of date: {path.relative_to(ASSETS.parent)}")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
