#!/usr/bin/env python3
"""Writes the game's canvases and script graphs from the readable sources
beside it.

    python3 Tools/ScreenMaker/MakeScreens.py [--check]

Canvases/<Name>_Canvas.json  ->  Assets/UI/<Name>_Canvas.json
Scripts/VS_<Name>.json       ->  Assets/Scripts/VS_<Name>.script (BSON)

A canvas source lists elements by name, each with the parts it has: a
"Sprite" (centre, size and tint in screen units, 0 to 1 from the bottom
left; "Order" stacks it, higher on top, by default the element's place in
the list), a "Button" (true, or {"HoverTint": colour}: its hit box is the
sprite's), a "Text" and the "Scripts" it runs. The engine draws smaller z
orders on top and places canvas texts in pixels from the top left of a
LAYOUT-sized screen (scaled from there to the window), so the tool turns
orders into TOP_ORDER - order and text positions into LAYOUT pixels. A
text's "At" (by default its sprite's centre) is where its "Anchor" lies:
the point of the text's block, from its left to its right and from its
first line's ascent down to its last baseline ((0.5, 0.5), the default,
centres it there). A button with a hover tint gets a multi-sprite of its
sprite and the same sprite in that tint, and the script HOVER_SCRIPT, which
shows the second while the pointer is over the button.

A script source lists the graph's nodes by id, the values of their input
pins and the links between pins as "id.Pin" pairs; Nodes.json names
every node class a graph may use with its pins, so a wrong node, pin, type
or link is caught here and not in the game.

Every source is validated first: a problem stops the tool with one line
naming the file and the problem, and nothing is written. Names of canvases,
scripts, textures, materials, levels and videos that graphs and canvases
use must exist in the asset folder or be written by this run. With --check
nothing is written and the exit code tells whether the committed files
match their sources.
"""
import json
import pathlib
import struct
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
from ContentTool import ASSETS, ROOT, ContentError as SourceError, load_json, run  # noqa: E402

CANVAS_FOLDER = ASSETS / "UI"
SCRIPT_FOLDER = ASSETS / "Scripts"


# Sprite orders run from 0 (at the back) to TOP_ORDER (in front).
TOP_ORDER = 1000
# The screen canvases are laid out for (the engine's canvas layout size):
# text positions are its pixels.
LAYOUT = (1920, 1080)
# The graph that switches a hovered button's multi-sprite.
HOVER_SCRIPT = "VS_UI_ButtonHover"


# ---------------------------------------------------------------- BSON

def bson_element(name, value):
    key = name.encode("utf-8") + b"\0"
    if isinstance(value, bool):
        return b"\x08" + key + (b"\x01" if value else b"\x00")
    if isinstance(value, int):
        if -2**31 <= value < 2**31:
            return b"\x10" + key + struct.pack("<i", value)
        return b"\x12" + key + struct.pack("<q", value)
    if isinstance(value, float):
        return b"\x01" + key + struct.pack("<d", value)
    if isinstance(value, str):
        text = value.encode("utf-8")
        return b"\x02" + key + struct.pack("<i", len(text) + 1) + text + b"\0"
    if isinstance(value, dict):
        return b"\x03" + key + bson_document(value)
    if isinstance(value, list):
        return b"\x04" + key + bson_document({str(i): v for i, v in enumerate(value)})
    if value is None:
        return b"\x0a" + key
    raise TypeError(f"no BSON form for {value!r}")


def bson_document(mapping):
    body = b"".join(bson_element(k, v) for k, v in mapping.items()) + b"\0"
    return struct.pack("<i", len(body) + 4) + body


def bson_read(data):
    """Reads one BSON document back (the tool's own tests use it)."""
    def document(at):
        size = struct.unpack_from("<i", data, at)[0]
        end = at + size - 1
        at += 4
        out = {}
        while at < end:
            kind = data[at]
            at += 1
            zero = data.index(b"\0", at)
            key = data[at:zero].decode("utf-8")
            at = zero + 1
            if kind == 0x08:
                out[key] = data[at] == 1
                at += 1
            elif kind == 0x10:
                out[key] = struct.unpack_from("<i", data, at)[0]
                at += 4
            elif kind == 0x12:
                out[key] = struct.unpack_from("<q", data, at)[0]
                at += 8
            elif kind == 0x01:
                out[key] = struct.unpack_from("<d", data, at)[0]
                at += 8
            elif kind == 0x02:
                length = struct.unpack_from("<i", data, at)[0]
                out[key] = data[at + 4:at + 4 + length - 1].decode("utf-8")
                at += 4 + length
            elif kind in (0x03, 0x04):
                value, at = document(at)
                out[key] = list(value.values()) if kind == 0x04 else value
            elif kind == 0x0a:
                out[key] = None
            else:
                raise ValueError(f"BSON element kind {kind}")
        if data[end] != 0:
            raise ValueError("document does not end with a zero byte")
        return out, end + 1

    value, end = document(0)
    if end != len(data):
        raise ValueError("bytes after the document")
    return value


# ---------------------------------------------------------------- values

def encode_value(where, kind, value):
    """A pin or variable value in its type's byte encoding."""
    def number(v):
        return isinstance(v, (int, float)) and not isinstance(v, bool)
    if kind == "Float" and number(value):
        data = struct.pack("<f", float(value))
    elif kind == "Integer" and isinstance(value, int) and not isinstance(value, bool) and -2**31 <= value < 2**31:
        data = struct.pack("<i", value)
    elif kind == "Boolean" and isinstance(value, bool):
        data = bytes([1 if value else 0])
    elif kind == "String" and isinstance(value, str):
        data = value.encode("utf-8")
    elif kind in ("Vector2f", "Vector3f", "Vector4f") and isinstance(value, list) and len(value) == int(kind[6]) and all(number(v) for v in value):
        data = struct.pack(f"<{len(value)}f", *value)
    else:
        raise SourceError(f"{where}: {json.dumps(value)} is not a {kind} value")
    return list(data)


# ---------------------------------------------------------------- scripts

def build_script(source, data, catalogue, names):
    """The graph document of one script source."""
    try:
        return read_script(source, data, catalogue, names)
    except SourceError as error:
        text = str(error)
        raise SourceError(text if text.startswith(f"{source}: ") else f"{source}: {text}")


def read_script(source, data, catalogue, names):
    def fail(problem):
        raise SourceError(f"{source}: {problem}")

    if not isinstance(data, dict):
        fail("not a JSON object")
    for key in data:
        if key not in ("Comment", "Variables", "Nodes", "Links"):
            fail(f"unknown key \"{key}\"")
    variables = []
    for i, variable in enumerate(data.get("Variables", [])):
        if not isinstance(variable, dict) or not isinstance(variable.get("Name"), str) or variable.get("Type") not in catalogue["Types"]:
            fail(f"variable {i} needs a \"Name\" and a \"Type\" of {', '.join(catalogue['Types'])}")
        variables.append({"name": variable["Name"], "type": variable["Type"],
                          "value": encode_value(f"variable \"{variable['Name']}\"", variable["Type"], variable.get("Value"))})

    nodes, by_id, events = [], {}, set()
    raw_nodes = data.get("Nodes")
    if not isinstance(raw_nodes, list) or not raw_nodes:
        fail("\"Nodes\" is not a list of nodes")
    for i, node in enumerate(raw_nodes):
        where = f"node {i}"
        if not isinstance(node, dict):
            fail(f"{where} is not an object")
        for key in node:
            if key not in ("Id", "Type", "At", "Values", "Variable", "Event"):
                fail(f"{where}: unknown key \"{key}\"")
        node_id, kind = node.get("Id"), node.get("Type")
        if not isinstance(node_id, int) or isinstance(node_id, bool):
            fail(f"{where}: \"Id\" is not a whole number")
        if node_id in by_id:
            fail(f"{where}: a second node with id {node_id}")
        if kind not in catalogue["Nodes"]:
            fail(f"{where}: \"{kind}\" is no node class a graph can use (see Nodes.json)")
        pins = catalogue["Nodes"][kind]
        entry = pins.get("EntryPoint")
        if entry is not None:
            if entry in events:
                fail(f"{where}: a second \"{kind}\": a graph has one event node per entry point")
            events.add(entry)
        at = node.get("At", [0, 0])
        if not isinstance(at, list) or len(at) != 2:
            fail(f"{where}: \"At\" is not an editor position [x, y]")
        document_pins = []
        values = node.get("Values", {})
        if not isinstance(values, dict):
            fail(f"{where}: \"Values\" is not an object of pin values")
        for pin, value in values.items():
            spec = pins.get("Inputs", {}).get(pin)
            if spec is None or spec == "Exec":
                fail(f"{where}: \"{kind}\" has no data input \"{pin}\"")
            encoded = encode_value(f"{where} pin \"{pin}\"", spec, value)
            document_pins.append({"name": pin, "dynamic": False, "value": encoded})
            kind_of_name = catalogue.get("Names", {}).get(kind, {}).get(pin)
            if kind_of_name is not None and value not in names.get(kind_of_name, set()):
                fail(f"{where} pin \"{pin}\" names the {kind_of_name} \"{value}\", which is not in the asset folder")
        document = {"id": node_id, "type": kind, "pos": {"x": float(at[0]), "y": float(at[1])}, "pins": document_pins}
        if "Variable" in node:
            document["var"] = node["Variable"]
        if "Event" in node:
            document["evt"] = node["Event"]
        nodes.append(document)
        by_id[node_id] = (where, kind, pins)

    def pin_of(where, text):
        if not isinstance(text, str) or "." not in text:
            fail(f"{where}: \"{text}\" is not \"id.Pin\"")
        head, pin = text.split(".", 1)
        if not head.lstrip("-").isdigit() or int(head) not in by_id:
            fail(f"{where}: no node with id {head}")
        node_where, kind, pins = by_id[int(head)]
        for direction in ("Inputs", "Outputs"):
            if pin in pins.get(direction, {}):
                return int(head), pin, direction, pins[direction][pin]
        fail(f"{where}: \"{kind}\" has no pin \"{pin}\"")

    edges, fed = [], set()
    for i, link in enumerate(data.get("Links", [])):
        where = f"link {i}"
        if not isinstance(link, list) or len(link) != 2:
            fail(f"{where} is not a pair [\"id.Out\", \"id.In\"]")
        a, b = pin_of(where, link[0]), pin_of(where, link[1])
        if a[2] != "Outputs" or b[2] != "Inputs":
            fail(f"{where}: links run from an output to an input")
        if a[0] == b[0]:
            fail(f"{where}: a link between two pins of one node")
        if a[3] != b[3]:
            fail(f"{where}: a {a[3]} output cannot feed a {b[3]} input")
        if a[3] == "Exec" and any(e["fromNode"] == a[0] and e["fromPin"] == a[1] for e in edges):
            fail(f"{where}: \"{link[0]}\" already leads on; an execution output drives one chain")
        if a[3] != "Exec":
            if (b[0], b[1]) in fed:
                fail(f"{where}: \"{link[1]}\" already has a source")
            if any(p["name"] == b[1] for n in nodes if n["id"] == b[0] for p in n["pins"]):
                fail(f"{where}: \"{link[1]}\" has both a value and a link")
            fed.add((b[0], b[1]))
        edges.append({"fromPin": a[1], "fromNode": a[0], "toPin": b[1], "toNode": b[0]})
    if not events:
        fail("no event node: nothing would ever run the graph")
    return {"variables": variables, "nodes": nodes, "edges": edges}


# ---------------------------------------------------------------- canvases

def vector(where, value, length):
    if not isinstance(value, list) or len(value) != length or not all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in value):
        raise SourceError(f"{where} is not a list of {length} numbers")
    return [float(v) for v in value]


def xy(v):
    return {"x": round(v[0], 6), "y": round(v[1], 6)}


def sprite_entry(source, where, sprite, order, names):
    if not isinstance(sprite, dict):
        raise SourceError(f"{source}: {where} \"Sprite\" is not an object")
    for key in sprite:
        if key not in ("At", "Size", "Tint", "Texture", "Material", "Order"):
            raise SourceError(f"{source}: {where} \"Sprite\": unknown key \"{key}\"")
    at = vector(f"{source}: {where} \"Sprite\" \"At\"", sprite.get("At"), 2)
    size = vector(f"{source}: {where} \"Sprite\" \"Size\"", sprite.get("Size"), 2)
    tint = vector(f"{source}: {where} \"Sprite\" \"Tint\"", sprite.get("Tint", [1, 1, 1, 1]), 4)
    texture = sprite.get("Texture", "T_Default_C")
    material = sprite.get("Material", "M_DefaultSprite")
    for kind, name in (("texture", texture), ("material", material)):
        if name not in names[kind]:
            raise SourceError(f"{source}: {where} names the {kind} \"{name}\", which is not in the asset folder")
    order = sprite.get("Order", order)
    if not isinstance(order, int) or isinstance(order, bool) or not 0 <= order <= TOP_ORDER:
        raise SourceError(f"{source}: {where} \"Sprite\" \"Order\" is not a whole number from 0 to {TOP_ORDER}")
    return {"Position": xy(at), "ZOrder": TOP_ORDER - order, "Size": xy(size), "SizeMultiplier": {"x": 1.0, "y": 1.0},
            "Rotation": 0.0, "Pivot": {"x": 0.5, "y": 0.5}, "TextureRect": {"Min": {"x": 0.0, "y": 0.0}, "Max": {"x": 1.0, "y": 1.0}},
            "BaseMaterial": material, "Material": {"Settings": {"Tint": tint}}, "Texture": texture}, at, size


def build_canvas(source, data, names):
    def fail(problem):
        raise SourceError(f"{source}: {problem}")

    if not isinstance(data, dict) or not isinstance(data.get("Elements"), list) or not data["Elements"]:
        fail("needs a list of \"Elements\"")
    for key in data:
        if key not in ("Comment", "Elements"):
            fail(f"unknown key \"{key}\"")
    elements, seen = [], set()
    for i, element in enumerate(data["Elements"]):
        where = f"element {i}"
        if not isinstance(element, dict) or not isinstance(element.get("Name"), str) or not element["Name"]:
            fail(f"{where} needs a \"Name\"")
        name = element["Name"]
        where = f"element \"{name}\""
        if name in seen:
            fail(f"{where} is named twice")
        seen.add(name)
        for key in element:
            if key not in ("Name", "Sprite", "Button", "Text", "Scripts"):
                fail(f"{where}: unknown key \"{key}\"")
        components = []
        sprite = None
        button = element.get("Button", False)
        hover = None
        if button is not False and button is not True:
            if not isinstance(button, dict) or set(button) != {"HoverTint"}:
                fail(f"{where}: \"Button\" is neither true nor {{\"HoverTint\": [r, g, b, a]}}")
            hover = vector(f"{source}: {where} \"Button\" \"HoverTint\"", button["HoverTint"], 4)
        if "Sprite" in element:
            entry, at, size = sprite_entry(source, where, element["Sprite"], i, names)
            if hover is None:
                components.append(dict({"Type": "Sprite"}, **entry))
            else:
                hovered = dict(entry, Material={"Settings": {"Tint": hover}})
                components.append({"Type": "MultiSprite", "ActiveIndex": 0, "Sprites": [entry, hovered]})
            sprite = (at, size)
        if button is not False:
            if sprite is None:
                fail(f"{where}: a button needs a \"Sprite\" to take its hit box from")
            at, size = sprite
            components.append({"Type": "Button", "Hitbox": {"Min": xy([at[0] - size[0] / 2, at[1] - size[1] / 2]),
                                                            "Max": xy([at[0] + size[0] / 2, at[1] + size[1] / 2])}})
        if "Text" in element:
            text = element["Text"]
            if not isinstance(text, dict) or not isinstance(text.get("Text"), str):
                fail(f"{where}: \"Text\" needs a string \"Text\"")
            for key in text:
                if key not in ("Text", "At", "Anchor", "Order"):
                    fail(f"{where} \"Text\": unknown key \"{key}\"")
            at = vector(f"{source}: {where} \"Text\" \"At\"", text.get("At", sprite[0] if sprite else None), 2)
            anchor = vector(f"{source}: {where} \"Text\" \"Anchor\"", text.get("Anchor", [0.5, 0.5]), 2)
            pixels = [at[0] * LAYOUT[0], (1.0 - at[1]) * LAYOUT[1]]
            components.append({"Type": "Text", "Text": text["Text"], "Position": xy(pixels), "Anchor": xy(anchor),
                               "ZOrder": text.get("Order", i + 100)})
        scripts = element.get("Scripts", [])
        if not isinstance(scripts, list) or not all(isinstance(s, str) for s in scripts):
            fail(f"{where}: \"Scripts\" is not a list of script names")
        if hover is not None:
            scripts = scripts + [HOVER_SCRIPT]
        for script in scripts:
            if script not in names["script"]:
                fail(f"{where} runs the script \"{script}\", which is not in the asset folder")
        if scripts:
            components.append({"Type": "Script", "ScriptAssets": scripts})
        if not components:
            fail(f"{where} has nothing to show or run")
        elements.append({"DisplayName": name, "Components": components})
    return {"Elements": elements}


# ---------------------------------------------------------------- assets

def asset_names():
    names = {"texture": set(), "material": set(), "canvas": set(), "script": set(), "level": set(), "video": set()}
    for path in ASSETS.rglob("*"):
        if not path.is_file():
            continue
        stem, suffix = path.stem, path.suffix
        if suffix == ".dds":
            names["texture"].add(stem)
        elif suffix == ".json" and stem.startswith("M_"):
            names["material"].add(stem)
        elif suffix == ".json" and stem.endswith("_Canvas"):
            names["canvas"].add(stem)
        elif suffix == ".json" and stem.endswith("_Level"):
            names["level"].add(stem)
        elif suffix == ".script":
            names["script"].add(stem)
        elif suffix in (".mp4", ".mov"):
            names["video"].add(stem)
    return names


def build_all():
    catalogue = load_json(HERE / "Nodes.json")
    names = asset_names()
    files = {}
    script_sources = sorted((HERE / "Scripts").glob("*.json"))
    canvas_sources = sorted((HERE / "Canvases").glob("*.json"))
    for path in script_sources:
        if not path.stem.startswith("VS_"):
            raise SourceError(f"{path.relative_to(ROOT)}: script names begin with \"VS_\"")
        names["script"].add(path.stem)
    for path in canvas_sources:
        if not path.stem.endswith("_Canvas"):
            raise SourceError(f"{path.relative_to(ROOT)}: canvas names end with \"_Canvas\"")
        names["canvas"].add(path.stem)
    for path in script_sources:
        document = build_script(path.relative_to(ROOT), load_json(path), catalogue, names)
        files[SCRIPT_FOLDER / f"{path.stem}.script"] = bson_document(document)
    for path in canvas_sources:
        canvas = build_canvas(path.relative_to(ROOT), load_json(path), names)
        files[CANVAS_FOLDER / path.name] = (json.dumps(canvas, indent=4) + "\n").encode("utf-8")
    return files


def main():
    return run(build_all, [CANVAS_FOLDER, SCRIPT_FOLDER], __file__, "source")


if __name__ == "__main__":
    sys.exit(main())
