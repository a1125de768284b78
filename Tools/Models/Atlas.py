"""Atlas cells shared by the model scripts and the texture tool: a character
texture is a grid of cells, each a material (skin, cloth, steel...) that the
texture tool paints and the model's parts map into."""
import json
import pathlib

SOURCE = pathlib.Path(__file__).resolve().parent.parent / "AssetMaker" / "GameTextures.json"


def load(texture):
    atlases = json.loads(SOURCE.read_text())["Atlases"]
    if texture not in atlases:
        raise KeyError(f"{SOURCE}: no atlas {texture}")
    return atlases[texture]


def cell_rect(atlas, cell):
    """(u0, v0, u1, v1) of a cell in Blender's UV space (v up; the importer
    flips v, so the first row of cells is the top of the picture)."""
    grid = atlas["Grid"]
    names = [c["Name"] for c in atlas["Cells"]]
    if cell not in names:
        raise KeyError(f"atlas has no cell {cell}")
    index = names.index(cell)
    column, row = index % grid, index // grid
    return (column / grid, 1.0 - (row + 1) / grid, (column + 1) / grid, 1.0 - row / grid)
