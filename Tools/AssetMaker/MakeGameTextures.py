#!/usr/bin/env python3
"""Writes the game's textures (DDS) and materials (M_*.json) from
GameTextures.json.

    python3 Tools/AssetMaker/MakeGameTextures.py [--check] [names...]

Each texture is painted procedurally (Painter.py) at its size and written as
uncompressed RGBA with a full mip chain: "_C" the colour (sRGB, alpha in its
fourth channel), "_N" the tangent-space normal from the painted height
(x along u, y along v upward, 0.5 is flat), "_M" the material map (red
ambient occlusion, green roughness, blue metalness, as the engine's default
"T_Default_M"), "_FX" the glow. Atlases are grids of cells, each painted on
its own; the model scripts map their parts into the cells by name.

GameTexturesManifest.json records, for each texture, a hash of its
description together with the painting code (this tool, Painter.py and
Dds.py) and the hash of every file painted from it; the tool rewrites it
with the files.

With --check nothing is written and nothing is painted: the description is
validated, the materials are made again and compared, and each texture's
description and files are compared with the manifest's hashes. The exit code
tells whether everything matches, and whether any unlisted T_ or M_ file
sits in the output folders. --check --paint paints every texture again in
memory and compares the bytes too. Named textures or materials limit the run
to them.
"""
import hashlib
import json
import math
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent))

import ContentTool  # noqa: E402
import Dds  # noqa: E402
import Painter  # noqa: E402

ASSETS = HERE.parent.parent / "Assets"
SOURCE = HERE / "GameTextures.json"
MANIFEST = HERE / "GameTexturesManifest.json"
# What turns a description into bytes.
PAINTING_CODE = ("MakeGameTextures.py", "Painter.py", "Dds.py")
MAP_SUFFIXES = ("C", "N", "M", "FX")
ENGINE_TEXTURES = {"T_Default_C", "T_Default_N", "T_Default_M", "T_Default_FX"}


class SourceError(Exception):
    pass


def fail(message):
    raise SourceError(f"{SOURCE.name}: {message}")


def painter_for(recipe, where):
    pattern = recipe.get("Pattern", "plain")
    if pattern not in Painter.PATTERNS:
        fail(f"{where}: unknown pattern \"{pattern}\" (known: {', '.join(sorted(Painter.PATTERNS))})")
    color = recipe.get("Color")
    if not isinstance(color, list) or len(color) != 3 or not all(isinstance(c, (int, float)) and not isinstance(c, bool) for c in color):
        fail(f"{where}: \"Color\" must be three numbers from 0 to 1")
    return Painter.PATTERNS[pattern](recipe)


def paint_texture(entry):
    """Samples of a texture, row by row from the top."""
    size = entry["Size"]
    if "Grid" in entry:
        grid = entry["Grid"]
        cell_size = size // grid
        painters = [painter_for(cell, f"{entry['Name']} cell {cell.get('Name')}") for cell in entry["Cells"]]
        blank = Painter.plain({"Color": (0.5, 0.5, 0.5)})
        samples = []
        for y in range(size):
            row = []
            for x in range(size):
                index = (y // cell_size) * grid + x // cell_size
                paint = painters[index] if index < len(painters) else blank
                row.append(paint(((x % cell_size) + 0.5) / cell_size, ((y % cell_size) + 0.5) / cell_size))
            samples.append(row)
        return samples
    paint = painter_for(entry, entry["Name"])
    return [[paint((x + 0.5) / size, (y + 0.5) / size) for x in range(size)] for y in range(size)]


def to_byte(value):
    return max(0, min(255, int(round(value * 255.0))))


def srgb_to_linear(c):
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def linear_to_srgb(c):
    return c * 12.92 if c <= 0.0031308 else 1.055 * c ** (1 / 2.4) - 0.055


def maps(entry, samples):
    """Float RGBA images (rows of tuples) of each map the entry asks for."""
    size = len(samples)
    strength = entry.get("NormalStrength", 3.0)
    images = {}
    wanted = entry.get("Maps", ["C", "N", "M"])
    for suffix in wanted:
        if suffix not in MAP_SUFFIXES:
            fail(f"{entry['Name']}: unknown map \"{suffix}\" (known: {', '.join(MAP_SUFFIXES)})")
    if "C" in wanted:
        images["C"] = [[(*s.color, s.alpha) for s in row] for row in samples]
    if "N" in wanted:
        normal = []
        for y in range(size):
            row = []
            for x in range(size):
                du = samples[y][(x + 1) % size].height - samples[y][(x - 1) % size].height
                dv = samples[(y - 1) % size][x].height - samples[(y + 1) % size][x].height
                nx, ny, nz = -du * strength, -dv * strength, 1.0
                length = math.sqrt(nx * nx + ny * ny + nz * nz)
                row.append((nx / length * 0.5 + 0.5, ny / length * 0.5 + 0.5, nz / length * 0.5 + 0.5, 1.0))
            normal.append(row)
        images["N"] = normal
    if "M" in wanted:
        images["M"] = [[(0.55 + 0.45 * min(1.0, s.height * 1.6), s.rough, s.metal, 1.0) for s in row] for row in samples]
    if "FX" in wanted:
        images["FX"] = [[(*s.glow, 1.0) for s in row] for row in samples]
    return images


def mip_chain(image, suffix):
    """Byte levels from the full size down to 1x1, each a 2x2 average of the
    one above (colour averaged in linear light, normals renormalised)."""
    levels = []
    current = image
    while True:
        levels.append(bytes(to_byte(c) for row in current for pixel in row for c in pixel))
        size = len(current)
        if size == 1:
            return levels
        half = size // 2
        smaller = []
        for y in range(half):
            row = []
            for x in range(half):
                quad = [current[2 * y][2 * x], current[2 * y][2 * x + 1], current[2 * y + 1][2 * x], current[2 * y + 1][2 * x + 1]]
                if suffix == "C":
                    rgb = [linear_to_srgb(sum(srgb_to_linear(p[i]) for p in quad) / 4) for i in range(3)]
                    row.append((*rgb, sum(p[3] for p in quad) / 4))
                elif suffix == "N":
                    n = [sum(p[i] * 2 - 1 for p in quad) / 4 for i in range(3)]
                    length = math.sqrt(sum(c * c for c in n)) or 1.0
                    row.append((*[c / length * 0.5 + 0.5 for c in n], 1.0))
                else:
                    row.append(tuple(sum(p[i] for p in quad) / 4 for i in range(4)))
            smaller.append(row)
        current = smaller


def texture_files(source, folder):
    entries = list(source.get("Textures", []))
    for name, atlas in source.get("Atlases", {}).items():
        entries.append(dict(atlas, Name=name))
    for entry in entries:
        size = entry.get("Size")
        if not isinstance(size, int) or size < 1 or size & (size - 1) or size > 256:
            fail(f"{entry.get('Name')}: \"Size\" must be a power of two up to 256")
        if "Grid" in entry and (size % entry["Grid"] or len(entry["Cells"]) > entry["Grid"] ** 2):
            fail(f"{entry['Name']}: the grid does not divide the size or has too many cells")
        yield entry, folder / f"{entry['Name']}_{{}}.dds"


def material_text(material, known_textures, shaders):
    name = material.get("Name", "")
    if not name.startswith("M_"):
        fail(f"material \"{name}\": names begin with M_")
    pso = material.get("PSO", {})
    for stage in ("VertexShader", "PixelShader", "GeometryShader"):
        if stage in pso and pso[stage] not in shaders:
            fail(f"{name}: {stage} \"{pso[stage]}\" is not a shader of Assets/Shaders")
    for slot, texture in material.get("Textures", {}).items():
        if texture not in known_textures:
            fail(f"{name}: texture \"{texture}\" for \"{slot}\" is made by nothing")
    settings = material.get("Settings", {})
    for key, value in settings.items():
        values = value if isinstance(value, list) else [value]
        if any(isinstance(v, int) and not isinstance(v, bool) for v in values):
            fail(f"{name}: setting \"{key}\" holds a whole number; write it as a real (1.0), or the engine takes it for an int")
    document = {"Name": name, "PSO": pso, "Settings": settings, "Textures": material.get("Textures", {})}
    return json.dumps(document, indent="\t") + "\n"


def read_source(path):
    """The description, its shape checked before anything is painted."""
    try:
        source = json.loads(path.read_text())
    except (OSError, UnicodeDecodeError) as error:
        fail(f"cannot be read ({error})")
    except json.JSONDecodeError as error:
        fail(f"is not valid JSON: {error}")
    if not isinstance(source, dict):
        fail("the top level is not an object")
    textures, atlases, materials = source.get("Textures", []), source.get("Atlases", {}), source.get("Materials", [])
    if not isinstance(textures, list) or not isinstance(atlases, dict) or not isinstance(materials, list):
        fail("\"Textures\" and \"Materials\" must be lists and \"Atlases\" an object")
    names = set()
    for where, entry in [(f"texture {i}", t) for i, t in enumerate(textures)] + [(f"material {i}", m) for i, m in enumerate(materials)]:
        if not isinstance(entry, dict) or not isinstance(entry.get("Name"), str) or not entry["Name"]:
            fail(f"{where} has no \"Name\"")
    for name, atlas in atlases.items():
        if not isinstance(atlas, dict):
            fail(f"atlas {name} is not an object")
        cells = atlas.get("Cells")
        if not isinstance(atlas.get("Grid"), int) or atlas["Grid"] < 1 or not isinstance(cells, list):
            fail(f"atlas {name} needs a whole \"Grid\" of at least 1 and a list of \"Cells\"")
        cell_names = [cell.get("Name") if isinstance(cell, dict) else None for cell in cells]
        if None in cell_names or len(set(cell_names)) != len(cell_names):
            fail(f"atlas {name}: every cell is an object with a name of its own")
    for name in [t["Name"] for t in textures] + list(atlases) + [m["Name"] for m in materials]:
        if name in names:
            fail(f"\"{name}\" is made twice")
        names.add(name)
    for entry in textures:
        if "Grid" in entry:
            fail(f"{entry['Name']}: a texture with \"Grid\" belongs under \"Atlases\"")
    return source


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def recipe_hash(entry):
    """A hash of everything a texture's bytes come from: its description and
    the painting code."""
    digest = hashlib.sha256()
    for name in PAINTING_CODE:
        digest.update((HERE / name).read_bytes())
    digest.update(json.dumps(entry, sort_keys=True).encode())
    return digest.hexdigest()


def validate_texture(entry):
    """What painting would refuse before it starts, without painting."""
    for suffix in entry.get("Maps", ["C", "N", "M"]):
        if suffix not in MAP_SUFFIXES:
            fail(f"{entry['Name']}: unknown map \"{suffix}\" (known: {', '.join(MAP_SUFFIXES)})")
    for cell in entry.get("Cells", []) if "Grid" in entry else [entry]:
        painter_for(cell, entry["Name"] if cell is entry else f"{entry['Name']} cell {cell.get('Name')}")


def paint(entry, pattern):
    """The texture's files: (path, bytes) for each map."""
    try:
        images = maps(entry, paint_texture(entry))
    except (KeyError, TypeError, ValueError, IndexError, ZeroDivisionError) as error:
        # A pattern's own setting missing or of the wrong kind.
        fail(f"{entry['Name']}: a setting is missing or of the wrong kind ({error!r})")
    files = []
    for suffix, image in images.items():
        levels = mip_chain(image, suffix)
        format = Dds.DXGI_FORMAT_R8G8B8A8_UNORM_SRGB if suffix == "C" else Dds.DXGI_FORMAT_R8G8B8A8_UNORM
        files.append((pathlib.Path(str(pattern).format(suffix)), Dds.write(entry["Size"], entry["Size"], levels, format)))
    return files


def outputs(only, painting):
    """The source's textures as (entry, files), where files are painted when
    painting, else only their paths; then its materials' files."""
    source = read_source(SOURCE)
    folder = ASSETS / source.get("Folder", "Textures")
    material_folder = ASSETS / source.get("MaterialFolder", "Materials")
    shaders = {p.stem for p in (ASSETS / "Shaders").rglob("*.hlsl")}
    known = set(ENGINE_TEXTURES)
    textures = []
    for entry, pattern in texture_files(source, folder):
        suffixes = entry.get("Maps", ["C", "N", "M"])
        for suffix in suffixes:
            known.add(f"{entry['Name']}_{suffix}")
        if only and entry["Name"] not in only:
            continue
        if painting:
            textures.append((entry, paint(entry, pattern)))
        else:
            validate_texture(entry)
            textures.append((entry, [(pathlib.Path(str(pattern).format(suffix)), None) for suffix in suffixes]))
    materials = []
    for material in source.get("Materials", []):
        text = material_text(material, known, shaders)
        if only and material["Name"] not in only:
            continue
        materials.append((material_folder / f"{material['Name']}.json", text.encode()))
    return textures, materials, folder, material_folder


def read_manifest():
    try:
        manifest = json.loads(MANIFEST.read_text())
    except (OSError, ValueError):
        return {}
    return manifest if isinstance(manifest, dict) else {}


def stale_textures(textures, manifest, painted):
    """Lines for the texture files whose description, painting code or bytes
    differ from what the manifest recorded (and, when painted, from the
    bytes painted now)."""
    stale = []
    recorded = manifest.get("Textures", {})
    for entry, files in textures:
        record = recorded.get(entry["Name"], {})
        current = record.get("Recipe") == recipe_hash(entry)
        hashes = record.get("Files", {})
        for path, content in files:
            relative = path.relative_to(ASSETS).as_posix()
            data = path.read_bytes() if path.is_file() else None
            matches = current and data is not None and hashes.get(relative) == sha256(data)
            if painted and data != content:
                matches = False
            if not matches:
                stale.append(f"out of date: {path.relative_to(ASSETS.parent)}")
    return stale


def write_manifest(textures, only):
    manifest = read_manifest()
    recorded = {} if not only else dict(manifest.get("Textures", {}))
    for entry, files in textures:
        recorded[entry["Name"]] = {"Recipe": recipe_hash(entry),
                                   "Files": {path.relative_to(ASSETS).as_posix(): sha256(content) for path, content in files}}
    text = json.dumps({"Textures": dict(sorted(recorded.items()))}, indent="\t", sort_keys=True) + "\n"
    if not MANIFEST.is_file() or MANIFEST.read_text() != text:
        ContentTool.replace_file(MANIFEST, text)
        print(f"wrote {MANIFEST.relative_to(ASSETS.parent)}")


def main():
    arguments = sys.argv[1:]
    check = "--check" in arguments
    painting = not check or "--paint" in arguments
    only = {a for a in arguments if not a.startswith("--")}
    try:
        textures, materials, folder, material_folder = outputs(only, painting)
    except SourceError as error:
        print(error)
        return 1
    stale = []
    if check:
        stale += stale_textures(textures, read_manifest(), painting)
        stale += [f"out of date: {path.relative_to(ASSETS.parent)}" for path, content in materials
                  if not path.exists() or path.read_bytes() != content]
    else:
        for path, content in [file for _, files in textures for file in files] + materials:
            if path.exists() and path.read_bytes() == content:
                continue
            ContentTool.replace_file(path, content)
            print(f"wrote {path.relative_to(ASSETS.parent)} ({len(content)} bytes)")
        write_manifest(textures, only)
    made = {path for _, files in textures for path, _ in files} | {path for path, _ in materials}
    if not only:
        for base, pattern in ((folder, "T_*.dds"), (material_folder, "M_*.json")):
            for path in sorted(base.glob(pattern)) if base.exists() else []:
                if path not in made:
                    stale.append(f"not made by {SOURCE.name}: {path.relative_to(ASSETS.parent)}")
    for line in stale:
        print(line)
    if check and not stale:
        print(f"{len(made)} texture and material files match {SOURCE.name}")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main())
