#!/usr/bin/env python3
"""Writes the game's particle-system files (Assets/Particles/P_*.json) from
the readable effect descriptions in Effects.json.

    python3 Tools/EffectMaker/MakeEffects.py [--check]

An effect is a list of emitters, each told in a few words: how particles are
born ("Rate" per second and/or a "Burst" count, over "Duration" seconds,
"Loop"), where ("Sphere", "Box" or "Cone"), how long they live, how big and
how fast they start, which way they go, their colour and size over life
and the forces on them. The tool writes the modules of the particle-system
file format from them. Every description is validated first: a problem
stops the tool with one line naming the file and the problem, and nothing
is written. Textures and materials the effects name must exist in the
asset folder. With --check nothing is written and the exit code tells
whether the committed files match their sources.
"""
import json
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
from ContentTool import ASSETS, ROOT, ContentError as EffectError, run  # noqa: E402

FOLDER = ASSETS / "Particles"
SOURCE = HERE / "Effects.json"
KEY_END = 100000
BLENDS = {"Alpha": 0, "Additive": 1}
EMITTER_KEYS = {"Name", "Rate", "Burst", "Duration", "Loop", "Space", "Sphere", "Box", "Cone", "Life", "Size", "Speed",
                "Direction", "Colors", "Grow", "Gravity", "Drag", "Spin", "Blend", "Texture", "Material", "Offset"}


def xyz(v):
    return {"x": float(v[0]), "y": float(v[1]), "z": float(v[2])}


def xyzw(v):
    return {"x": float(v[0]), "y": float(v[1]), "z": float(v[2]), "w": float(v[3])}


def keys(values, convert):
    """Evenly spaced curve keys from the first value to the last."""
    last = len(values) - 1
    return [{"Time": round(KEY_END * i / last), "Value": convert(v)} for i, v in enumerate(values)]


class Reader:
    def __init__(self, where, record):
        self.where = where
        self.record = record

    def fail(self, problem):
        raise EffectError(f"{self.where}: {problem}")

    def number(self, key, default=None, low=None, high=None):
        value = self.record.get(key, default)
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            self.fail(f"\"{key}\" is not a number")
        if (low is not None and value < low) or (high is not None and value > high):
            self.fail(f"\"{key}\" must lie from {low} to {high}")
        return float(value)

    def pair(self, key, default=None, low=0.0):
        value = self.record.get(key, default)
        if not isinstance(value, list) or len(value) != 2 or not all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in value):
            self.fail(f"\"{key}\" is not a pair [least, most] of numbers")
        if value[0] > value[1] or value[0] < low:
            self.fail(f"\"{key}\" must run from a least value of at least {low} up to a most value")
        return [float(v) for v in value]

    def vector(self, key, length, default=None):
        value = self.record.get(key, default)
        if not isinstance(value, list) or len(value) != length or not all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in value):
            self.fail(f"\"{key}\" is not a list of {length} numbers")
        return [float(v) for v in value]


def emitter(where, record, names):
    r = Reader(where, record)
    if not isinstance(record, dict):
        r.fail("is not an object")
    for key in record:
        if key not in EMITTER_KEYS:
            r.fail(f"unknown key \"{key}\"")
    name = record.get("Name")
    if not isinstance(name, str) or not name:
        r.fail("needs a \"Name\"")
    rate = r.number("Rate", 0, 0, 5000)
    burst = record.get("Burst", 0)
    if isinstance(burst, bool) or not isinstance(burst, int) or not 0 <= burst <= 2000:
        r.fail("\"Burst\" must be a whole number from 0 to 2000")
    if rate == 0 and burst == 0:
        r.fail("gives birth to nothing: set \"Rate\" or \"Burst\"")
    loop = record.get("Loop", False)
    if not isinstance(loop, bool):
        r.fail("\"Loop\" is not true or false")
    space = record.get("Space", "World")
    if space not in ("World", "Local"):
        r.fail("\"Space\" must be \"World\" or \"Local\"")
    blend = record.get("Blend", "Alpha")
    if blend not in BLENDS:
        r.fail(f"\"Blend\" must be one of {', '.join(BLENDS)}")
    # The default particle material's own texture: a plain white square, so
    # an effect without a texture of its own is shaped by its colour alone.
    texture = record.get("Texture", "T_Default_C")
    material = record.get("Material", "M_DefaultParticle")
    for kind, value in (("texture", texture), ("material", material)):
        if value not in names[kind]:
            r.fail(f"names the {kind} \"{value}\", which is not in the asset folder")

    out = {"Name": name, "SimulationSpace": 0 if space == "World" else 1, "SpawnRate": rate,
           "Duration": r.number("Duration", 1, 0.01, 60), "Loop": loop, "Material": material, "Texture": texture,
           "RenderMode": 0, "BlendMode": BLENDS[blend]}
    if "Offset" in record:
        out["LocalPosition"] = xyz(r.vector("Offset", 3))
    out["Bursts"] = [{"Time": 0.0, "Count": burst}] if burst else []

    modules = []
    shapes = [s for s in ("Sphere", "Box", "Cone") if s in record]
    if len(shapes) > 1:
        r.fail("more than one of \"Sphere\", \"Box\" and \"Cone\"")
    if "Sphere" in record:
        modules.append({"Type": "Sphere Spawn Module", "Radius": r.number("Sphere", low=0, high=10000), "RadiusThickness": 1.0,
                        "Strength": 0.0, "Center": xyz([0, 0, 0])})
    elif "Box" in record:
        modules.append({"Type": "Box Spawn Module", "Size": xyz(r.vector("Box", 3)), "Strength": 0.0})
    elif "Cone" in record:
        modules.append({"Type": "Cone Spawn Module", "ConeAngle": r.number("Cone", low=0, high=89), "Height": 10.0,
                        "Strength": 0.0, "RadiusThickness": 1.0, "UniformDistribution": True,
                        "Direction": xyz(r.vector("Direction", 3, [0, 1, 0]))})
    life = r.pair("Life", low=0.01)
    modules.append({"Type": "Lifetime Module", "LifeTime": {"Min": life[0], "Max": life[1]}})
    size = r.pair("Size", low=0.01)
    modules.append({"Type": "Initial Size Module", "IsUniform": True,
                    "Size": {"Min": xyz([size[0]] * 3), "Max": xyz([size[1]] * 3)}})
    speed = r.pair("Speed", [0, 0])
    if speed[1] > 0:
        modules.append({"Type": "Initial Velocity Module", "Direction": xyz(r.vector("Direction", 3, [0, 1, 0])),
                        "Strength": {"Min": speed[0], "Max": speed[1]}})
    if "Spin" in record:
        spin = r.pair("Spin", low=-100000)
        modules.append({"Type": "Initial Rotation Module", "Rotation": {"Min": 0.0, "Max": 360.0}})
        modules.append({"Type": "Rotation Rate Module", "RotationSpeed": {"Min": xyz([0, 0, spin[0]]), "Max": xyz([0, 0, spin[1]])}})
    colors = record.get("Colors", [[1, 1, 1, 1], [1, 1, 1, 0]])
    if not isinstance(colors, list) or len(colors) < 2 or not all(
            isinstance(c, list) and len(c) == 4 and all(isinstance(v, (int, float)) and not isinstance(v, bool) and 0 <= v <= 16 for v in c) for c in colors):
        r.fail("\"Colors\" is not a list of at least two colours [r, g, b, a] (0 to 16)")
    modules.append({"Type": "Color Over Life Module", "ColorCurve": {"Ease": 0, "Keys": keys(colors, xyzw)}})
    grow = record.get("Grow", [1, 1])
    if not isinstance(grow, list) or len(grow) < 2 or not all(isinstance(v, (int, float)) and not isinstance(v, bool) and v >= 0 for v in grow):
        r.fail("\"Grow\" is not a list of at least two size factors")
    # The size curve replaces the birth size, so growth factors become sizes
    # around the middle of the birth range.
    middle = (size[0] + size[1]) / 2
    modules.append({"Type": "Size Over Life Module",
                    "SizeCurve": {"Ease": 0, "Keys": keys(grow, lambda g: xyz([g * middle] * 3))}})
    if "Gravity" in record:
        modules.append({"Type": "Gravity Module", "GravityForce": xyz([0, r.number("Gravity", low=-10000, high=10000), 0])})
    if "Drag" in record:
        modules.append({"Type": "Drag Module", "DragCoefficient": r.number("Drag", low=0, high=100), "UseCurve": False})
    out["Modules"] = modules
    return out


def asset_names():
    names = {"texture": set(), "material": set()}
    for path in ASSETS.rglob("*"):
        if path.suffix == ".dds":
            names["texture"].add(path.stem)
        elif path.suffix == ".json" and path.stem.startswith("M_"):
            names["material"].add(path.stem)
    return names


def build_all(source=SOURCE, names=None):
    where = source.relative_to(ROOT) if source.is_relative_to(ROOT) else source
    try:
        effects = json.loads(source.read_text(encoding="utf-8"))
    except (OSError, json.JSONDecodeError) as error:
        raise EffectError(f"{where}: cannot be read as JSON ({error})")
    if not isinstance(effects, dict):
        raise EffectError(f"{where}: not an object of effects")
    names = names if names is not None else asset_names()
    files = {}
    for name, effect in effects.items():
        if name == "Comment":
            continue
        if not name.startswith("P_") or not name.replace("_", "").isalnum():
            raise EffectError(f"{where}: \"{name}\": particle-system names begin with \"P_\"")
        if not isinstance(effect, list) or not effect:
            raise EffectError(f"{where}: \"{name}\" is not a list of emitters")
        emitters = [emitter(f"{where}: \"{name}\" emitter {i}", e, names) for i, e in enumerate(effect)]
        files[FOLDER / f"{name}.json"] = json.dumps({"Emitters": emitters}, indent=4) + "\n"
    return files


def main():
    return run(build_all, [FOLDER], __file__, "effect description")


if __name__ == "__main__":
    sys.exit(main())
