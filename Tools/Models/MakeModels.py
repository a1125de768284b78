#!/usr/bin/env python3
"""Writes the game's models and their animation files into Assets/.

    python3 Tools/Models/MakeModels.py            regenerate everything
    python3 Tools/Models/MakeModels.py --check    verify the committed files

Models (the characters' skeletal meshes and clips, the level kit) are built by
Blender 3.4 run headless on the scripts beside this one (BuildInBlender.py);
the FBX files are committed so nobody needs Blender to build or test.
Manifest.json records, for the Blender version used, a hash of the scripts
that shape the models and the hash of every file they produced. The
animation sets and state machines (AnimationFiles.py) need no Blender.

--check, which the tests run: the animation files are written again in
memory and compared; the scripts' hash must match the manifest (a script
edited without regenerating fails); every model file must exist with its
recorded hash and no other FBX file may sit in the model folders. When the
same Blender version is installed, the models are also built again into a
temporary folder and compared byte for byte.
"""
import hashlib
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
ASSETS = ROOT / "Assets"
MANIFEST = HERE / "Manifest.json"
CATALOGUE = "Catalogue.json"
MODEL_FOLDERS = ["Characters", "Meshes/LevelKit"]
SCRIPTS = ["Atlas.py", "BuildInBlender.py", "LevelKit.py", "LivingArmor.py", "ModelKit.py", "Player.py", "Poses.py", "Rig.py"]
TEXTURE_SOURCE = ROOT / "Tools" / "AssetMaker" / "GameTextures.json"

sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent))
import AnimationFiles  # noqa: E402
import ContentTool  # noqa: E402


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def source_hash():
    """The scripts and the atlas layout they map UVs into."""
    digest = hashlib.sha256()
    for name in SCRIPTS:
        digest.update(name.encode() + b"\0" + (HERE / name).read_bytes() + b"\0")
    atlases = json.loads(TEXTURE_SOURCE.read_text())["Atlases"]
    digest.update(json.dumps({k: [c["Name"] for c in v["Cells"]] for k, v in atlases.items()}, sort_keys=True).encode())
    return digest.hexdigest()


def blender_version():
    blender = shutil.which("blender")
    if blender is None:
        return None, None
    result = subprocess.run([blender, "--version"], capture_output=True, text=True)
    for line in result.stdout.splitlines():
        if line.startswith("Blender "):
            return blender, line.split()[1]
    return blender, None


def run_blender(blender, out):
    environment = dict(os.environ, PYTHONHASHSEED="0")
    command = [blender, "-b", "--factory-startup", "-t", "1", "--python", str(HERE / "BuildInBlender.py"), "--", str(out)]
    result = subprocess.run(command, capture_output=True, text=True, env=environment)
    if result.returncode != 0 or "Traceback" in result.stderr or "Error:" in result.stdout:
        sys.stdout.write(result.stdout[-4000:] + result.stderr[-4000:])
        raise SystemExit("Blender failed to build the models")


def model_files(root):
    """Relative paths of the FBX files under the model folders of root."""
    found = []
    for folder in MODEL_FOLDERS:
        base = root / folder
        if base.exists():
            found += [p.relative_to(root).as_posix() for p in base.rglob("*") if p.is_file() and p.suffix.lower() == ".fbx"]
    return sorted(found)


def read_json(path):
    """A JSON file of the tool's own, or a line naming it and the problem."""
    try:
        return json.loads(path.read_text())
    except (OSError, UnicodeDecodeError, json.JSONDecodeError) as error:
        raise SystemExit(f"{path.relative_to(ROOT)}: cannot be read as JSON ({error})")


def lost_materials(catalogue):
    """Material slots of the models that no material file of the asset
    folder fills."""
    lost = []
    for model, entry in sorted(catalogue.items()):
        for material in entry.get("Materials", []):
            if not (ASSETS / "Materials" / f"{material}.json").exists():
                lost.append(f"{model} names the material \"{material}\", which is not in Assets/Materials")
    return lost


def _is_triple(value):
    return isinstance(value, (tuple, list)) and len(value) == 3 and \
        all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in value)


def source_problems():
    """What the character tables and the machines written from them get
    wrong, each a line naming the script: a pose channel that names no bone
    would otherwise be dropped in silence, a transition to no state or on an
    undeclared parameter would never be taken."""
    problems = []
    for module in AnimationFiles.CHARACTERS:
        where = f"Tools/Models/{module.__name__}.py"
        bones = set()
        for name, parent, _head, _tail in module.BONES:
            if name in bones:
                problems.append(f"{where}: bone \"{name}\" is listed twice")
            if parent is not None and parent not in bones:
                problems.append(f"{where}: bone \"{name}\" hangs on \"{parent}\", which is not listed before it")
            bones.add(name)
        for socket, bone in module.SOCKETS:
            if bone not in bones:
                problems.append(f"{where}: socket \"{socket}\" hangs on \"{bone}\", which is no bone")
        for clip, (frames, loops, pose_at) in module.CLIPS.items():
            if not isinstance(frames, int) or frames < 1 or not isinstance(loops, bool):
                problems.append(f"{where}: clip \"{clip}\" needs a whole number of frames and a loop flag")
                continue
            for frame in range(frames + 1):
                for channel, value in pose_at(frame).items():
                    if channel.lstrip("@") not in bones:
                        problems.append(f"{where}: clip \"{clip}\" frame {frame} moves \"{channel}\", which is no bone")
                    elif not _is_triple(value):
                        problems.append(f"{where}: clip \"{clip}\" frame {frame} gives \"{channel}\" {value!r}, not three numbers")
    problems += [f"Tools/Models/AnimationFiles.py: {problem}" for problem in AnimationFiles.problems()]
    # One line per kind of fault is enough to find it.
    return list(dict.fromkeys(problems))[:20]


def write_if_changed(path, data):
    if path.exists() and path.read_bytes() == data:
        return False
    ContentTool.replace_file(path, data)
    return True


def generate():
    problems = source_problems()
    if problems:
        raise SystemExit("\n".join(problems))
    for relative, content in AnimationFiles.outputs():
        if write_if_changed(ASSETS / relative, content.encode()):
            print(f"wrote Assets/{relative}")
    blender, version = blender_version()
    if blender is None:
        raise SystemExit("blender is not installed (apt-get install blender); the animation files are up to date")
    with tempfile.TemporaryDirectory() as temporary:
        out = pathlib.Path(temporary)
        run_blender(blender, out)
        produced = model_files(out)
        for relative in model_files(ASSETS):
            if relative not in produced:
                (ASSETS / relative).unlink()
                print(f"removed Assets/{relative}")
        outputs = {}
        for relative in produced:
            data = (out / relative).read_bytes()
            outputs[relative] = sha256(data)
            if write_if_changed(ASSETS / relative, data):
                print(f"wrote Assets/{relative} ({len(data)} bytes)")
        catalogue = (out / CATALOGUE).read_bytes()
        lost = lost_materials(json.loads(catalogue))
        if lost:
            raise SystemExit("\n".join(lost))
        write_if_changed(HERE / CATALOGUE, catalogue)
    manifest = {"Blender": version, "Sources": source_hash(), "Catalogue": sha256(catalogue), "Outputs": outputs}
    write_if_changed(MANIFEST, (json.dumps(manifest, indent=2, sort_keys=True) + "\n").encode())
    return 0


def check():
    problems = source_problems()
    for relative, content in AnimationFiles.outputs():
        path = ASSETS / relative
        if not path.exists() or path.read_bytes() != content.encode():
            problems.append(f"Assets/{relative} differs from what AnimationFiles.py writes")
    if not MANIFEST.exists():
        print("Tools/Models/Manifest.json is missing")
        return 1
    manifest = read_json(MANIFEST)
    if manifest.get("Sources") != source_hash():
        problems.append("the model scripts changed since the models were made: run Tools/Models/MakeModels.py")
    outputs = manifest.get("Outputs", {})
    catalogue = HERE / CATALOGUE
    if not catalogue.exists() or sha256(catalogue.read_bytes()) != manifest.get("Catalogue"):
        problems.append(f"Tools/Models/{CATALOGUE} differs from the manifest")
    else:
        problems += lost_materials(read_json(catalogue))
    for relative, digest in sorted(outputs.items()):
        path = ASSETS / relative
        if not path.exists():
            problems.append(f"Assets/{relative} is missing")
        elif sha256(path.read_bytes()) != digest:
            problems.append(f"Assets/{relative} differs from the file the scripts made")
    for relative in model_files(ASSETS):
        if relative not in outputs:
            problems.append(f"Assets/{relative} was not made by the model scripts")
    blender, version = blender_version()
    if blender is not None and version == manifest.get("Blender") and not problems:
        with tempfile.TemporaryDirectory() as temporary:
            out = pathlib.Path(temporary)
            run_blender(blender, out)
            for relative in sorted(set(model_files(out)) | set(outputs)):
                built = out / relative
                if not built.exists() or not (ASSETS / relative).exists() or built.read_bytes() != (ASSETS / relative).read_bytes():
                    problems.append(f"Assets/{relative}: Blender makes a different file")
            if (out / CATALOGUE).read_bytes() != catalogue.read_bytes():
                problems.append(f"Tools/Models/{CATALOGUE}: Blender makes a different catalogue")
        print(f"models rebuilt with Blender {version} and compared")
    elif blender is not None and version != manifest.get("Blender"):
        print(f"Blender {version} differs from {manifest.get('Blender')} that made the files: not rebuilt")
    for problem in problems:
        print(f"out of date: {problem}")
    if not problems:
        print(f"{len(outputs)} model files and {len(AnimationFiles.outputs())} animation files match their sources")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(check() if "--check" in sys.argv[1:] else generate())
