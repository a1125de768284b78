#!/usr/bin/env python3
"""Writes the default textures (DDS), cursors (BMP) and meshes (ASCII FBX) of
the asset folder from DefaultAssets.json and the cursor pictures beside it.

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
sys.path.insert(0, str(HERE.parent))
import ContentTool  # noqa: E402

ASSETS = HERE.parent.parent / "Assets"

DXGI_FORMAT_R8G8B8A8_UNORM = 28
DDSD_CAPS, DDSD_HEIGHT, DDSD_WIDTH, DDSD_PITCH, DDSD_PIXELFORMAT = 0x1, 0x2, 0x4, 0x8, 0x1000
DDPF_FOURCC = 0x4
DDSCAPS_COMPLEX, DDSCAPS_TEXTURE = 0x8, 0x1000
DDSCAPS2_CUBEMAP_ALL_FACES = 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x8000
D3D10_RESOURCE_DIMENSION_TEXTURE2D = 3
D3D11_RESOURCE_MISC_TEXTURECUBE = 0x4


def r2_noise(size):
    """RGBA8 pixels of the R2 dither: frac(0.5 + x a1 + y a2), each channel
    shifted by a quarter. Neighbouring values differ strongly and every value
    is equally common, which is what per-pixel rotation noise needs."""
    a1, a2 = 0.7548776662466927, 0.5698402909980532
    pixels = bytearray()
    for y in range(size):
        for x in range(size):
            for channel in range(4):
                value = (0.5 + x * a1 + y * a2 + channel * 0.25) % 1.0
                pixels.append(min(255, int(value * 256.0)))
    return bytes(pixels)


def dds(size, color, cube, pixels=None):
    """A DDS file with the DX10 header: RGBA8, one mip, one colour (or the
    given pixels, rows top to bottom)."""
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
    if pixels is None:
        pixels = bytes(color) * (size * size * faces)
    return b"DDS " + header + dx10 + pixels


def fbx_number(value):
    text = repr(float(value))
    return text[:-2] if text.endswith(".0") else text


def fbx_array(name, values, depth):
    tabs = "\t" * depth
    body = ",".join(fbx_number(v) if isinstance(v, float) else str(v) for v in values)
    return f"{tabs}{name}: *{len(values)} {{\n{tabs}\ta: {body}\n{tabs}}}\n"


def inward_cube(half):
    """Six faces of a cube seen from inside: per corner position, normal (into
    the cube) and texture coordinate; polygons wound to face the centre."""
    points, polygons, normals, uvs = [], [], [], []
    # Each face: its outward axis and two in-plane axes ordered so that the
    # corners run clockwise when seen from the centre.
    faces = [((1, 0, 0), (0, 0, 1), (0, 1, 0)), ((-1, 0, 0), (0, 0, -1), (0, 1, 0)),
             ((0, 1, 0), (1, 0, 0), (0, 0, 1)), ((0, -1, 0), (1, 0, 0), (0, 0, -1)),
             ((0, 0, 1), (-1, 0, 0), (0, 1, 0)), ((0, 0, -1), (1, 0, 0), (0, 1, 0))]
    for outward, u, v in faces:
        first = len(points)
        for su, sv in ((-1, -1), (-1, 1), (1, 1), (1, -1)):
            points.append(tuple(half * (outward[i] + su * u[i] + sv * v[i]) for i in range(3)))
            normals.extend(float(-outward[i]) for i in range(3))
            uvs.extend(((su + 1) / 2.0, (sv + 1) / 2.0))
        polygons.append([first, first + 1, first + 2, first + 3])
    return points, polygons, normals, uvs


def fbx_mesh(name, points, polygons, normals, uvs):
    """An ASCII FBX 7.4 scene of one mesh node in the engine's own axes
    (Y up, front -Z) and centimetres, so the importer converts nothing."""
    corners = []
    for polygon in polygons:
        corners.extend(polygon[:-1] + [~polygon[-1]])
    flat = [float(c) for p in points for c in p]
    out = "; FBX 7.4.0 project file\n"
    out += "FBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: 7400\n}\n"
    out += "GlobalSettings:  {\n\tVersion: 1000\n\tProperties70:  {\n"
    for key, kind, value in (("UpAxis", "int", 1), ("UpAxisSign", "int", 1), ("FrontAxis", "int", 2),
                             ("FrontAxisSign", "int", -1), ("CoordAxis", "int", 0), ("CoordAxisSign", "int", 1)):
        out += f'\t\tP: "{key}", "{kind}", "", "A", {value}\n'
    out += '\t\tP: "UnitScaleFactor", "double", "", "A", 1\n\t}\n}\n'
    out += "Objects:  {\n"
    out += f'\tModel: 1000, "Model::{name}", "Mesh" {{\n\t\tVersion: 232\n\t}}\n'
    out += '\tGeometry: 1001, "Geometry::", "Mesh" {\n'
    out += fbx_array("Vertices", flat, 2)
    out += fbx_array("PolygonVertexIndex", corners, 2)
    out += '\t\tLayerElementNormal: 0 {\n\t\t\tVersion: 101\n\t\t\tMappingInformationType: "ByPolygonVertex"\n'
    out += '\t\t\tReferenceInformationType: "Direct"\n'
    out += fbx_array("Normals", normals, 3)
    out += "\t\t}\n"
    out += '\t\tLayerElementUV: 0 {\n\t\t\tVersion: 101\n\t\t\tMappingInformationType: "ByPolygonVertex"\n'
    out += '\t\t\tReferenceInformationType: "Direct"\n'
    out += fbx_array("UV", uvs, 3)
    out += "\t\t}\n\t}\n}\n"
    out += 'Connections:  {\n\tC: "OO", 1000, 0\n\tC: "OO", 1001, 1000\n}\n'
    return out.encode()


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
        pixels = r2_noise(texture["Size"]) if texture.get("Noise") == "R2" else None
        yield (ASSETS / texture["Folder"] / (texture["Name"] + ".dds"),
               dds(texture["Size"], texture.get("Color", [0, 0, 0, 0]), texture.get("Cube", False), pixels))
    for mesh in source.get("Meshes", []):
        if mesh["Shape"] != "InwardCube":
            raise ValueError(f"unknown mesh shape {mesh['Shape']}")
        yield (ASSETS / mesh["Folder"] / (mesh["Name"] + ".fbx"),
               fbx_mesh(mesh["Name"], *inward_cube(float(mesh["HalfSize"]))))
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
        ContentTool.replace_file(path, content)
        print(f"wrote {path.relative_to(ASSETS.parent)} ({len(content)} bytes)")
    for path in stale:
        print(f"out of date: {path.relative_to(ASSETS.parent)}")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
