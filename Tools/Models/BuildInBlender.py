"""Run by Blender (see MakeModels.py): writes every model file into the
output folder given after "--", laid out as under Assets/.

    blender -b --factory-startup -t 1 --python BuildInBlender.py -- <out> [names...]

With names, only the files whose stem is listed are written.
"""
import json
import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import ModelKit as K  # noqa: E402
import Rig  # noqa: E402
import Player  # noqa: E402
import LivingArmor  # noqa: E402
import LevelKit  # noqa: E402

CHARACTERS = [(Player, "Characters/Player"), (LivingArmor, "Characters/LivingArmor")]


def wanted(names, stem):
    return not names or stem in names


def engine(point):
    """Blender's (x, y, z) as the engine reads it, rounded for the catalogue."""
    return [round(point[0], 2), round(point[2], 2), round(point[1], 2)]


def bounds(builder):
    points = [engine(p) for p in builder.points]
    return {"Min": [min(p[a] for p in points) for a in range(3)], "Max": [max(p[a] for p in points) for a in range(3)]}


def build_character(module, folder, out, names, catalogue):
    """SK_<name>.fbx (mesh, skeleton and sockets in the bind pose) and one
    A_<name>_<clip>.fbx per clip (skeleton and sockets, every frame keyed)."""
    stems = [f"SK_{module.NAME}"] + [f"A_{module.NAME}_{clip}" for clip in module.CLIPS]
    if not any(wanted(names, stem) for stem in stems):
        return
    K.reset_scene()
    armature, sockets = Rig.build_armature(module.NAME, module.BONES, module.SOCKETS)
    builder = K.MeshBuilder(f"{module.NAME}_Mesh")
    module.build_mesh(builder)
    mesh = builder.build(parent=armature)
    catalogue[stems[0]] = {
        "File": f"{folder}/{stems[0]}.fbx", "Bounds": bounds(builder), "Materials": builder.materials,
        "Triangles": sum(len(p[0]) - 2 for p in builder.polygons),
        "Bones": [{"Name": name, "Parent": parent, "Head": engine(head)} for name, parent, head, _tail in module.BONES],
        "Sockets": {socket: bone for socket, bone in module.SOCKETS},
        "Clips": {f"A_{module.NAME}_{clip}": {"Frames": frames + 1, "Seconds": round(frames / K.FPS, 4), "Loops": loops}
                  for clip, (frames, loops, _pose) in module.CLIPS.items()},
    }
    target = out / folder
    target.mkdir(parents=True, exist_ok=True)
    if wanted(names, stems[0]):
        armature.data.pose_position = 'REST'
        K.export_fbx(target / f"{stems[0]}.fbx", [armature, mesh] + sockets)
        armature.data.pose_position = 'POSE'
    for clip, (frames, _loops, pose_at) in module.CLIPS.items():
        stem = f"A_{module.NAME}_{clip}"
        if not wanted(names, stem):
            continue
        Rig.key_clip(armature, stem, frames, pose_at)
        K.export_fbx(target / f"{stem}.fbx", [armature] + sockets, animation=True)
        Rig.clear_clip(armature)


def main():
    arguments = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if not arguments:
        print("usage: blender -b --factory-startup -t 1 --python BuildInBlender.py -- <out> [names...]")
        sys.exit(2)
    out = pathlib.Path(arguments[0])
    names = set(arguments[1:])
    catalogue = {}
    for module, folder in CHARACTERS:
        build_character(module, folder, out, names, catalogue)
    for name, (builders, note) in LevelKit.build_all(out, names, wanted).items():
        render = builders["Render"]
        catalogue[name] = {"File": f"Meshes/LevelKit/{name}.fbx", "Bounds": bounds(render), "Materials": render.materials,
                           "Triangles": sum(len(p[0]) - 2 for p in render.polygons),
                           "Collision": sorted(b.name for kind, b in builders.items() if kind != "Render"), "Note": note}
    if not names:
        text = json.dumps(catalogue, indent=1)
        # Number lists on one line each.
        text = re.sub(r"\[\s*([-0-9.,\s]+?)\s*\]", lambda m: "[" + ", ".join(x.strip() for x in m.group(1).split(",")) + "]", text)
        (out / "Catalogue.json").write_text(text + "\n")


main()
