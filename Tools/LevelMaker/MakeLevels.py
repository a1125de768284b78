#!/usr/bin/env python3
"""Writes the game's levels from the readable level descriptions beside it.

    python3 Tools/LevelMaker/MakeLevels.py [--check]

Each description in Levels/ becomes, in Assets/Level/:
  <Level>.json          the level file the level loader reads (actors with
                        their transforms, components and tags)
  <Stem>Settings.json   its settings file (sky and environment map)
  <Stem>NavMesh.fbx     its navigation mesh (ASCII FBX, the walkable tops)
and every knight's settings name becomes Assets/GameplayJSONS/<name>.json
from Knights.json.

Descriptions are written in the engine's axes (x right, y up, z forward,
centimetres, angles in degrees); this tool writes the level file's own axis
convention. Kit.json maps piece kinds to meshes and materials.

Every description is validated first: a problem stops the tool with one line
naming the file and the problem, and nothing is written. Every asset a level
names (mesh, material, game settings, sky texture, sound event) must exist in
the asset folder or be written by this run. With --check nothing is written
and the exit code tells whether the committed files match their sources.
"""
import json
import math
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
from ContentTool import ASSETS, ROOT, ContentError as DescriptionError, load_json, run  # noqa: E402

LEVEL_FOLDER = ASSETS / "Level"
GAMEPLAY_FOLDER = ASSETS / "GameplayJSONS"

# Collision layers: what each kind of shape is, and what it meets.
WORLD, PLAYER, ENEMY, TRIGGER = 0, 1, 2, 4
SIMULATION, QUERY, TRIGGER_FLAG = 0, 1, 2


# ---------------------------------------------------------------- axes

def file_vector(v):
    """Engine (x, y, z) as the level file's {"x", "y", "z"}: file x is engine
    z, file y engine x, file z engine y."""
    return {"x": num(v[2]), "y": num(v[0]), "z": num(v[1])}


def num(value):
    value = float(value)
    return int(value) if value.is_integer() else round(value, 4)


# Level-file array index of each engine matrix element [row][column].
FILE_INDEX = ((5, 6, 4, 7), (9, 10, 8, 11), (1, 2, 0, 3), (13, 14, 12, 15))


def file_matrix(engine):
    """A 4x4 engine matrix (rows are axes, row 3 the translation) as the
    level file's 16 numbers."""
    out = [0] * 16
    for r in range(4):
        for c in range(4):
            out[FILE_INDEX[r][c]] = num(engine[r][c])
    return out


def engine_matrix(at=(0, 0, 0), yaw=0.0, scale=(1, 1, 1)):
    """Scale, then a turn of yaw degrees about +y, then the translation."""
    a = math.radians(yaw)
    c, s = math.cos(a), math.sin(a)
    return [[c * scale[0], 0, -s * scale[0], 0],
            [0, scale[1], 0, 0],
            [s * scale[2], 0, c * scale[2], 0],
            [at[0], at[1], at[2], 1]]


def turn_point(point, yaw):
    a = math.radians(yaw)
    c, s = math.cos(a), math.sin(a)
    x, y, z = point
    return (x * c + z * s, y, -x * s + z * c)


# ---------------------------------------------------------------- entries

def prop(name, value):
    return {"Name": name, "Value": value}


def custom(class_name, properties, name=None):
    entry = {"TypeID": -1, "CustomType": class_name}
    if name:
        entry["Name"] = name
    entry["Properties"] = properties
    return entry


def settings_record(class_name, value):
    """Components read by position: the second record holds the settings."""
    return custom(class_name, [prop("UberGraphFrame", None), prop("Settings", value)])


def box_collider(size):
    return {"TypeID": 6, "Bounds": file_vector([size[0] / 2, size[1] / 2, size[2] / 2])}


def collider_settings(layer, meets, flags):
    return settings_record("UBP_ColliderComponent_C",
                           {"thisCollisionLayer": layer, "colliderWithLayers": meets, "shapeFlags": flags})


def rigid_body(kind):
    return settings_record("UBP_RigidBodyComponent_C", {"rigidBodyType": kind, "mass": 1.0, "gravityEnabled": False})


def solid(layer=WORLD):
    return collider_settings(layer, [PLAYER, ENEMY], [SIMULATION, QUERY])


def trigger():
    return collider_settings(TRIGGER, [PLAYER], [TRIGGER_FLAG])


class Level:
    def __init__(self, source, description, kit, assets):
        self.source = source
        self.d = description
        self.kit = kit
        self.assets = assets
        self.actors = []
        self.names = set()
        self.walkable = []

    def fail(self, problem):
        raise DescriptionError(f"{self.source}: {problem}")

    # -- reading the description

    def vector(self, where, value, length=3):
        if not isinstance(value, list) or len(value) != length or not all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in value):
            self.fail(f"{where} is not a list of {length} numbers")
        return [float(v) for v in value]

    def number(self, where, record, key, default=None, positive=False):
        value = record.get(key, default)
        if value is None or isinstance(value, bool) or not isinstance(value, (int, float)) or not math.isfinite(value):
            self.fail(f"{where}: \"{key}\" is not a number")
        if positive and value <= 0:
            self.fail(f"{where}: \"{key}\" must be above 0")
        return float(value)

    def flag(self, where, record, key, default):
        value = record.get(key, default)
        if not isinstance(value, bool):
            self.fail(f"{where}: \"{key}\" is not true or false")
        return value

    def text(self, where, record, key, default=None):
        value = record.get(key, default)
        if not isinstance(value, str) or not value:
            self.fail(f"{where}: \"{key}\" is not a non-empty string")
        return value

    def records(self, key):
        value = self.d.get(key, [])
        if not isinstance(value, list) or not all(isinstance(r, dict) for r in value):
            self.fail(f"\"{key}\" is not a list of objects")
        return value

    def known(self, where, record, keys):
        for key in record:
            if key not in keys:
                self.fail(f"{where}: unknown key \"{key}\"")

    def need_asset(self, where, kind, name):
        if name not in self.assets.get(kind, set()):
            self.fail(f"{where} names the {kind} \"{name}\", which is not in the asset folder")

    # -- building actors

    def add_actor(self, where, name, matrix, components, tags=()):
        if name in self.names:
            self.fail(f"{where}: a second actor named \"{name}\"")
        self.names.add(name)
        self.actors.append({"Name": name, "Transform": file_matrix(matrix), "Components": components, "Tags": list(tags)})

    def kit_box(self, where, kind):
        """The collider box of an unsized kit piece."""
        box = self.kit.get(kind, {}).get("Box") if isinstance(self.kit.get(kind), dict) else None
        if box is None:
            self.fail(f"{where}: the kit gives piece \"{kind}\" no \"Box\"")
        return box

    def kit_mesh(self, where, kind, actor_name, box, type_id=1):
        """The mesh entry of a kit piece placed in its collider box: stretched
        to the box when the kit says so, its origin put where the kit says it
        lies (the box's top, bottom or centre); none when the kit has no
        mesh for the kind."""
        piece = self.kit.get(kind)
        if not isinstance(piece, dict):
            self.fail(f"{where}: the kit has no piece \"{kind}\"")
        mesh = piece.get("Mesh")
        if mesh is None:
            return []
        self.need_asset(where, "mesh", mesh)
        materials = piece.get("Materials", [])
        for material in materials:
            self.need_asset(where, "material", material)
        native = piece.get("Size")
        origin = piece.get("Origin", "Centre")
        shift = {"Top": box[1] / 2, "Bottom": -box[1] / 2, "Centre": 0.0}[origin] + piece.get("Lift", 0)
        rows = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
        if piece.get("Stretch", False):
            nx, ny, nz = native
            if nx != nz and (nx > nz) != (box[0] >= box[2]):
                # A long piece turned to run along the box's long side.
                rows = [[0, 0, box[2] / nx], [0, box[1] / ny, 0], [-box[0] / nz, 0, 0]]
            else:
                rows = [[box[0] / nx, 0, 0], [0, box[1] / ny, 0], [0, 0, box[2] / nz]]
        # The loader turns mesh transforms a quarter turn about y (its row 0
        # becomes minus row 2, its row 2 row 0); the entry holds the turn
        # undone, so the model stands in the level as it was modelled.
        unturned = [rows[2], rows[1], [-v for v in rows[0]]]
        matrix = [unturned[0] + [0], unturned[1] + [0], unturned[2] + [0], [0, shift, 0, 1]]
        entry = {"TypeID": type_id, "Name": actor_name, "Mesh": mesh, "Parent": actor_name, "Transform": file_matrix(matrix)}
        if materials:
            entry["Materials"] = [{"Name": m} for m in materials]
        return [entry]

    def build(self):
        self.known("the description", self.d, {"Level", "Skybox", "Start", "Lights", "Blocks", "Knights", "Springs",
                                               "HurtBoxes", "MovingPlatforms", "Switches", "Gates", "Scrolls", "HealthPickups",
                                               "Checkpoints", "RestartBoxes", "Exit", "CameraTrack", "Props", "Particles", "EffectGyms",
                                               "Statues", "Sounds", "Comment"})
        name = self.text("the description", self.d, "Level")
        if not name.endswith("_Level") or len(name) <= len("_Level"):
            self.fail(f"level name \"{name}\" does not end with \"_Level\"")
        self.name = name
        self.lights()
        self.blocks()
        self.player()
        self.knights()
        self.springs()
        self.hurt_boxes()
        self.moving_platforms()
        self.switches()
        self.gates()
        self.pickups()
        self.volumes()
        self.props()
        self.gyms()
        self.camera_track()
        return {"Actors": self.actors}

    def lights(self):
        for i, light in enumerate(self.records("Lights")):
            where = f"light {i}"
            self.known(where, light, {"Name", "Kind", "At", "Yaw", "Pitch", "Color", "Intensity", "Radius", "Shadows"})
            kind = self.text(where, light, "Kind")
            kinds = {"Directional": 5, "Point": 3, "Spot": 4}
            if kind not in kinds:
                self.fail(f"{where}: \"Kind\" must be one of {', '.join(kinds)}")
            at = self.vector(f"{where} \"At\"", light.get("At", [0, 0, 0]))
            color = self.vector(f"{where} \"Color\"", light.get("Color", [1, 1, 1]))
            pitch = self.number(where, light, "Pitch", 0)
            yaw = self.number(where, light, "Yaw", 0)
            matrix = engine_matrix(at, yaw)
            # Pitch tips the forward axis (row 2) down toward -y.
            p = math.radians(pitch)
            fwd = [matrix[2][0] * math.cos(p), -math.sin(p), matrix[2][2] * math.cos(p)]
            up = [matrix[2][0] * math.sin(p), math.cos(p), matrix[2][2] * math.sin(p)]
            matrix[1][:3] = up
            matrix[2][:3] = fwd
            entry = {"TypeID": kinds[kind], "Color": [num(c) for c in color] + [1],
                     "Intensity": num(self.number(where, light, "Intensity", 1, positive=True))}
            if kind != "Directional":
                entry["AttenuationRadius"] = num(self.number(where, light, "Radius", 1000, positive=True))
            if kind == "Spot":
                entry["InnerConeAngle"], entry["OuterConeAngle"] = 20, 35
            components = [entry]
            shadows = self.flag(where, light, "Shadows", kind == "Directional")
            if kind == "Directional":
                components.append(settings_record("UBP_DirectionalLightSettingsComponent_C",
                                                  {"castShadows": shadows, "shadowMapResolutions": [2048, 1024, 512]}))
            else:
                components.append(settings_record(f"UBP_{kind}LightSettingsComponent_C",
                                                  {"castShadows": shadows, "shadowMapResolution": 512}))
            self.add_actor(where, light.get("Name", f"{kind}Light_{i:02d}"), matrix, components)

    def blocks(self):
        for i, block in enumerate(self.records("Blocks")):
            where = f"block {i}"
            self.known(where, block, {"Name", "Kit", "At", "Size", "Yaw", "Walkable"})
            kind = self.text(where, block, "Kit")
            at = self.vector(f"{where} \"At\"", block.get("At"))
            size = self.vector(f"{where} \"Size\"", block.get("Size"))
            if min(size) <= 0:
                self.fail(f"{where}: every side of \"Size\" must be above 0")
            yaw = self.number(where, block, "Yaw", 0)
            name = block.get("Name", f"{kind}_{i:02d}")
            components = self.kit_mesh(where, kind, name, size) + [box_collider(size), solid()]
            self.add_actor(where, name, engine_matrix(at, yaw), components)
            if self.flag(where, block, "Walkable", self.kit.get(kind, {}).get("Walkable", False)):
                hx, hz = size[0] / 2, size[2] / 2
                top = at[1] + size[1] / 2
                corners = [turn_point(c, yaw) for c in ((-hx, 0, -hz), (hx, 0, -hz), (hx, 0, hz), (-hx, 0, hz))]
                self.walkable.append([(at[0] + c[0], top, at[2] + c[2]) for c in corners])

    def character(self, where, radius, height, layer, meets):
        # The character controller reads its settings by position; the
        # collider settings after it set the controller's own filter.
        return [settings_record("UBP_CharacterControllerComponent_C",
                                {"height": height, "radius": radius, "stepOffset": 30, "contactOffset": 2,
                                 "slopeLimit": 0.7071, "characterControllerType": 0}),
                collider_settings(layer, meets, [SIMULATION, QUERY])]

    def player(self):
        start = self.d.get("Start")
        if not isinstance(start, dict):
            self.fail("\"Start\" is missing or not an object")
        self.known("\"Start\"", start, {"At", "Yaw"})
        at = self.vector("\"Start\" \"At\"", start.get("At"))
        # The capsule's centre is the actor; the model's feet are its foot.
        components = self.kit_mesh("\"Start\"", "Player", "BP_Player", (0, 160, 0), 2)
        components += self.character("\"Start\"", 35, 90, PLAYER, [WORLD, ENEMY, TRIGGER])
        # No "Player" tag: the game layer adds the player component itself,
        # and a second add would run its set-up (the fireball pool) twice.
        self.add_actor("\"Start\"", "BP_Player", engine_matrix(at, self.number("\"Start\"", start, "Yaw", 0)), components,
                       ["CharacterController"])

    def knights(self):
        for i, knight in enumerate(self.records("Knights")):
            where = f"knight {i}"
            self.known(where, knight, {"Name", "At", "Yaw", "Patrol", "Settings", "ActiveOnStart"})
            name = knight.get("Name", f"BP_Knight_{i + 1:02d}")
            at = self.vector(f"{where} \"At\"", knight.get("At"))
            patrol = knight.get("Patrol")
            if not isinstance(patrol, list) or len(patrol) < 2:
                self.fail(f"{where}: \"Patrol\" needs at least two points")
            engine_points = [self.vector(f"{where} patrol point {k}", p) for k, p in enumerate(patrol)]
            for k, p in enumerate(engine_points):
                self.check_on_navmesh(f"{where} patrol point {k}", p)
            self.check_on_navmesh(f"{where} start", at)
            points = [file_vector(p) for p in engine_points]
            settings = self.text(where, knight, "Settings")
            self.need_asset(where, "game settings", settings)
            components = self.kit_mesh(where, "Knight", name, (0, 200, 0), 2)
            components += self.character(where, 45, 110, ENEMY, [WORLD, PLAYER])
            components.append(custom("UBP_ActorSettings_C", [prop("SettingJsonName", settings)]))
            components.append(custom("UBP_EnemyComponent_C", [prop("UberGraphFrame", None), prop("PatrolPoints", points),
                                                               prop("IsActiveOnStart", self.flag(where, knight, "ActiveOnStart", True))]))
            self.add_actor(where, name, engine_matrix(at, self.number(where, knight, "Yaw", 0)), components, ["CharacterController"])

    def springs(self):
        for i, spring in enumerate(self.records("Springs")):
            where = f"spring {i}"
            self.known(where, spring, {"Name", "At", "Size", "Force", "TopBounce", "BottomBounce", "SideBounce"})
            at = self.vector(f"{where} \"At\"", spring.get("At"))
            size = self.vector(f"{where} \"Size\"", spring.get("Size", self.kit_box(where, "Spring")))
            name = spring.get("Name", f"BP_Spring_{i + 1:02d}")
            components = self.kit_mesh(where, "Spring", name, size) + [box_collider(size), solid(), custom("BP_SpringComponent_C", [
                prop("Force", num(self.number(where, spring, "Force", positive=True))),
                prop("TopBounce", self.flag(where, spring, "TopBounce", True)),
                prop("BottomBounce", self.flag(where, spring, "BottomBounce", False)),
                prop("SideBounce", self.flag(where, spring, "SideBounce", False))])]
            self.add_actor(where, name, engine_matrix(at), components)

    def hurt_boxes(self):
        for i, hurt in enumerate(self.records("HurtBoxes")):
            where = f"hurt box {i}"
            self.known(where, hurt, {"Name", "At", "Size", "Damage", "OnTime", "OffTime", "DelayTime"})
            at = self.vector(f"{where} \"At\"", hurt.get("At"))
            size = self.vector(f"{where} \"Size\"", hurt.get("Size", [200, 40, 200]))
            damage = hurt.get("Damage", 1)
            if not isinstance(damage, int) or isinstance(damage, bool) or damage < 1:
                self.fail(f"{where}: \"Damage\" is not a whole number above 0")
            name = hurt.get("Name", f"BP_HurtBox_{i + 1:02d}")
            components = self.kit_mesh(where, "Spikes", name, size) + [box_collider(size), solid(), custom("BP_HurtBox_C", [
                prop("Damage", damage),
                prop("OnTime", num(self.number(where, hurt, "OnTime", 2))),
                prop("OffTime", num(self.number(where, hurt, "OffTime", 0))),
                prop("DelayTime", num(self.number(where, hurt, "DelayTime", 0)))])]
            self.add_actor(where, name, engine_matrix(at), components)

    def platform_properties(self, where, record, end, wait, time):
        return [
            prop("EndPoint", file_vector(end)),
            prop("TimeWait", num(wait)),
            prop("RotateTo", file_vector(self.vector(f"{where} \"RotateTo\"", record.get("RotateTo", [0, 0, 0])))),
            prop("TimeToPos", num(time)),
            prop("ShakeWhenMove", self.flag(where, record, "Shake", False)),
            prop("SoundDistance", num(self.number(where, record, "SoundDistance", 1500))),
            prop("CameraShakeMagnitude", num(self.number(where, record, "CameraShakeMagnitude", 0))),
            prop("SoundFirst", self.event(where, "event:/PlatformMove")),
            prop("SoundSecond", self.event(where, "event:/PlatformReturn"))]

    def event(self, where, name):
        self.need_asset(where, "sound event", name)
        return name

    def moving_platforms(self):
        for i, platform in enumerate(self.records("MovingPlatforms")):
            where = f"moving platform {i}"
            self.known(where, platform, {"Name", "At", "Size", "EndPoint", "TimeWait", "TimeToPos", "RotateTo", "Shake",
                                         "SoundDistance", "CameraShakeMagnitude", "Timed", "Switch"})
            at = self.vector(f"{where} \"At\"", platform.get("At"))
            size = self.vector(f"{where} \"Size\"", platform.get("Size", [400, 40, 400]))
            name = platform.get("Name", f"BP_MovingPlatform_{i + 1:02d}")
            end = self.vector(f"{where} \"EndPoint\"", platform.get("EndPoint"))
            components = self.kit_mesh(where, "MovingPlatform", name, size) + [box_collider(size), solid(), rigid_body(2),
                custom("BP_TEMPMove_C", self.platform_properties(where, platform, end, self.number(where, platform, "TimeWait", 1),
                                                                 self.number(where, platform, "TimeToPos", 3, positive=True)))]
            if self.flag(where, platform, "Timed", False):
                # A switch target: the platform waits at its start until its
                # switch is used, and shows the countdown of its pause.
                components.append(custom("BP_TargetComponent_C", [prop("OneTime", False), prop("OnTriggerVFX", "")]))
            self.add_actor(where, name, engine_matrix(at), components)

    def switches(self):
        for i, switch in enumerate(self.records("Switches")):
            where = f"switch {i}"
            self.known(where, switch, {"Name", "Kit", "At", "Yaw", "Targets", "PlayerInteract", "FireballInteract", "Reinteractable"})
            at = self.vector(f"{where} \"At\"", switch.get("At"))
            targets = switch.get("Targets")
            if not isinstance(targets, list) or not targets or not all(isinstance(t, str) and t for t in targets):
                self.fail(f"{where}: \"Targets\" is not a list of actor names")
            name = switch.get("Name", f"BP_Switch_{i + 1:02d}")
            size = self.kit_box(where, switch.get("Kit", "Switch"))
            components = self.kit_mesh(where, switch.get("Kit", "Switch"), name, size) + [box_collider(size), solid(), custom("BP_SourceComponent_C",
                [prop("ActorTest", t) for t in targets] + [
                    prop("Reinteractable", self.flag(where, switch, "Reinteractable", False)),
                    prop("PlayerInteract", self.flag(where, switch, "PlayerInteract", True)),
                    prop("FireballInteract", self.flag(where, switch, "FireballInteract", True))])]
            self.add_actor(where, name, engine_matrix(at, self.number(where, switch, "Yaw", 0)), components)
            self.switch_targets = getattr(self, "switch_targets", []) + [(where, t) for t in targets]

    def gates(self):
        for i, gate in enumerate(self.records("Gates")):
            where = f"gate {i}"
            self.known(where, gate, {"Name", "At", "Size", "Yaw", "Open", "TimeToPos", "OnTriggerVFX"})
            at = self.vector(f"{where} \"At\"", gate.get("At"))
            size = self.vector(f"{where} \"Size\"", gate.get("Size", [400, 400, 50]))
            name = self.text(where, gate, "Name")
            end = self.vector(f"{where} \"Open\"", gate.get("Open"))
            effect = gate.get("OnTriggerVFX", "")
            if not isinstance(effect, str):
                self.fail(f"{where}: \"OnTriggerVFX\" is not a string")
            # A barrier that a switch opens: it slides by "Open" once, for good.
            components = self.kit_mesh(where, "Gate", name, size) + [box_collider(size), solid(), rigid_body(2),
                custom("BP_BarrierComponent_C", []),
                custom("BP_TargetComponent_C", [prop("OneTime", True), prop("OnTriggerVFX", effect)]),
                custom("BP_TEMPMove_C", self.platform_properties(where, gate, end, 0, self.number(where, gate, "TimeToPos", 2, positive=True)))]
            self.add_actor(where, name, engine_matrix(at, self.number(where, gate, "Yaw", 0)), components)

    def trigger_actor(self, where, name, at, size, extra, kit=None, yaw=0.0):
        mesh = self.kit_mesh(where, kit, name, size) if kit else []
        self.add_actor(where, name, engine_matrix(at, yaw), mesh + [box_collider(size), trigger(), rigid_body(0)] + extra)

    def pickups(self):
        for i, scroll in enumerate(self.records("Scrolls")):
            where = f"scroll {i}"
            self.known(where, scroll, {"At", "Yaw"})
            # The player stands where the scroll was and faces its way.
            self.trigger_actor(where, f"BP_Scroll_{i + 1:02d}", self.vector(f"{where} \"At\"", scroll.get("At")), (120, 160, 120),
                               [custom("BP_HealthComponent_C", [])], "Scroll", self.number(where, scroll, "Yaw", 0))
        for i, pickup in enumerate(self.records("HealthPickups")):
            where = f"health pickup {i}"
            self.known(where, pickup, {"At"})
            self.trigger_actor(where, f"BP_Health_{i + 1:02d}", self.vector(f"{where} \"At\"", pickup.get("At")), (100, 120, 100),
                               [custom("BP_HealthComponent_C", [])], "HealthPickup")

    def volumes(self):
        for i, checkpoint in enumerate(self.records("Checkpoints")):
            where = f"checkpoint {i}"
            self.known(where, checkpoint, {"At", "Size"})
            self.trigger_actor(where, f"BP_DebugCheckpoint_{i + 1:02d}", self.vector(f"{where} \"At\"", checkpoint.get("At")),
                               self.vector(f"{where} \"Size\"", checkpoint.get("Size", [300, 300, 300])),
                               [custom("BP_DebugCheckpoint_Component_C", [])], "Checkpoint")
        for i, box in enumerate(self.records("RestartBoxes")):
            where = f"restart box {i}"
            self.known(where, box, {"At", "Size"})
            self.trigger_actor(where, f"BP_RestartBox_{i + 1:02d}", self.vector(f"{where} \"At\"", box.get("At")),
                               self.vector(f"{where} \"Size\"", box.get("Size")), [custom("BP_RestartBoxComponent_C", [])])
        exit_volume = self.d.get("Exit")
        if not isinstance(exit_volume, dict):
            self.fail("\"Exit\" is missing or not an object")
        self.known("\"Exit\"", exit_volume, {"At", "Size"})
        self.trigger_actor("\"Exit\"", "BP_Level", self.vector("\"Exit\" \"At\"", exit_volume.get("At")),
                           self.vector("\"Exit\" \"Size\"", exit_volume.get("Size", [300, 400, 300])), [], "Exit")

    def props(self):
        for i, item in enumerate(self.records("Props")):
            where = f"prop {i}"
            self.known(where, item, {"Name", "Kit", "At", "Yaw", "Size"})
            kind = self.text(where, item, "Kit")
            at = self.vector(f"{where} \"At\"", item.get("At"))
            size = self.vector(f"{where} \"Size\"", item.get("Size"))
            name = item.get("Name", f"{kind}_{i + 1:02d}")
            components = self.kit_mesh(where, kind, name, size) + [box_collider(size), solid()]
            self.add_actor(where, name, engine_matrix(at, self.number(where, item, "Yaw", 0)), components)

    def gyms(self):
        """Placed effects and the test ground's showpieces."""
        for i, item in enumerate(self.records("Particles")):
            where = f"particles {i}"
            self.known(where, item, {"Name", "At", "Effects"})
            effects = item.get("Effects")
            if not isinstance(effects, list) or not effects or not all(isinstance(e, str) for e in effects):
                self.fail(f"{where}: \"Effects\" is not a list of particle-system names")
            for effect in effects:
                self.need_asset(where, "particle system", effect)
            self.add_actor(where, item.get("Name", f"Particles_{i + 1:02d}"), engine_matrix(self.vector(f"{where} \"At\"", item.get("At"))),
                           [custom("BP_Particlecomponent_C", [prop("ParticleType", e) for e in effects])])
        for i, item in enumerate(self.records("EffectGyms")):
            where = f"effect gym {i}"
            self.known(where, item, {"Name", "At", "Effect", "OnTime", "OffTime", "DelayTime", "Constant"})
            effect = self.text(where, item, "Effect")
            self.need_asset(where, "particle system", effect)
            self.add_actor(where, item.get("Name", f"EffectGym_{i + 1:02d}"), engine_matrix(self.vector(f"{where} \"At\"", item.get("At"))),
                           [custom("BP_VFXGymComponent_C", [prop("VFXName", effect),
                                                            prop("OnTime", num(self.number(where, item, "OnTime", 1))),
                                                            prop("OffTime", num(self.number(where, item, "OffTime", 1))),
                                                            prop("DelayTime", num(self.number(where, item, "DelayTime", 0))),
                                                            prop("Constant", self.flag(where, item, "Constant", False))])])
        for i, item in enumerate(self.records("Statues")):
            where = f"statue {i}"
            self.known(where, item, {"Name", "At", "Yaw", "Kit", "Animation"})
            kind = self.text(where, item, "Kit")
            animation = self.text(where, item, "Animation")
            animations = self.assets.get("animations", {}).get(self.kit.get(kind, {}).get("AnimationSet"), set())
            if animation not in animations:
                self.fail(f"{where}: \"{animation}\" is no animation of the kit piece \"{kind}\"")
            height = self.kit[kind].get("Height", 200)
            name = item.get("Name", f"Statue_{i + 1:02d}")
            components = self.kit_mesh(where, kind, name, (0, height, 0), 2) + [custom("BP_AnimationGymComponent_C", [prop("AnimationName", animation)])]
            self.add_actor(where, name, engine_matrix(self.vector(f"{where} \"At\"", item.get("At")), self.number(where, item, "Yaw", 0)), components)
        for i, item in enumerate(self.records("Sounds")):
            where = f"sound {i}"
            self.known(where, item, {"Name", "At", "Radius", "TimeToNext"})
            self.add_actor(where, item.get("Name", f"Sound_{i + 1:02d}"), engine_matrix(self.vector(f"{where} \"At\"", item.get("At"))),
                           [custom("BP_SoundComponent_C", [prop("Radie", num(self.number(where, item, "Radius", 500))),
                                                          prop("TimeToNext", num(self.number(where, item, "TimeToNext", 2)))])])

    def camera_track(self):
        track = self.d.get("CameraTrack")
        if track is None:
            if self.records("Scrolls"):
                # Taking a scroll puts the camera on its track; without one
                # the player would wait for a track that never ends.
                self.fail("a level with scrolls needs a \"CameraTrack\"")
            return
        if not isinstance(track, dict):
            self.fail("\"CameraTrack\" is not an object")
        self.known("\"CameraTrack\"", track, {"Speed", "Dolly", "LookAt"})
        tracks = {}
        for key in ("Dolly", "LookAt"):
            points = track.get(key)
            if not isinstance(points, list) or len(points) < 2:
                self.fail(f"\"CameraTrack\" \"{key}\" needs at least two points")
            tracks[key] = spline([self.vector(f"\"CameraTrack\" \"{key}\" point {k}", p) for k, p in enumerate(points)])
        value = {"speedKorvel": num(self.number("\"CameraTrack\"", track, "Speed", 300, positive=True)),
                 "dollyTrackSplinePoints": tracks["Dolly"], "cameraLookAtSplinePoints": tracks["LookAt"]}
        first = self.vector("\"CameraTrack\" \"Dolly\" point 0", track["Dolly"][0])
        self.add_actor("\"CameraTrack\"", "UBP_CameraDollytrackSpline", engine_matrix(first),
                       [custom("UBP_CameraTrackComponent_C", [prop("UberGraphFrame", None), prop("CameraDollyPath", value)])])

    def check_targets(self):
        for where, target in getattr(self, "switch_targets", []):
            if target not in self.names:
                self.fail(f"{where} targets \"{target}\", which is no actor of the level")

    def check_on_navmesh(self, where, point):
        """A knight's start or patrol point must lie inside a navigation
        triangle (not on an edge) whose top is at most 100 below it: the AI
        looks for the triangle straight below a point from 100 above it."""
        for quad in self.walkable:
            for triangle in triangles_of(quad):
                top = triangle[0][1]
                if top <= point[1] + 100 and strictly_inside((point[0], point[2]), triangle):
                    return
        self.fail(f"{where} ({num(point[0])}, {num(point[1])}, {num(point[2])}) is on no navigation triangle (or on an edge of one)")

    def navmesh(self):
        if not self.walkable:
            self.fail("no walkable block: the knights have no navigation mesh")
        return ascii_fbx(self.walkable)


def spline(points):
    """Hermite points with Catmull-Rom tangents (ends use their one
    neighbour)."""
    out = []
    for k, p in enumerate(points):
        a = points[max(k - 1, 0)]
        b = points[min(k + 1, len(points) - 1)]
        tangent = [(b[i] - a[i]) / (2 if 0 < k < len(points) - 1 else 1) for i in range(3)]
        out.append({"pointPosition": file_vector(p), "arriveTangent": file_vector(tangent), "leaveTangent": file_vector(tangent)})
    return out


def triangles_of(quad):
    """The two triangles a walkable top is cut into, as corner lists."""
    return [[quad[0], quad[1], quad[2]], [quad[0], quad[2], quad[3]]]


def strictly_inside(point, triangle, margin=1.0):
    """Whether (x, z) lies inside the triangle of (x, y, z) corners at least
    margin away from every edge."""
    px, pz = point
    area = 0.0
    for k in range(3):
        ax, _, az = triangle[k]
        bx, _, bz = triangle[(k + 1) % 3]
        area += ax * bz - bx * az
    sign = 1.0 if area > 0 else -1.0
    for k in range(3):
        ax, _, az = triangle[k]
        bx, _, bz = triangle[(k + 1) % 3]
        length = ((bx - ax) ** 2 + (bz - az) ** 2) ** 0.5
        if length == 0 or sign * ((bx - ax) * (pz - az) - (bz - az) * (px - ax)) / length < margin:
            return False
    return True


def ascii_fbx(quads):
    """One mesh node holding every walkable top as a quad, in the engine's
    left-handed y-up axes (the importer converts nothing) and centimetres.
    The navigation-mesh asset turns points a quarter turn about y
    (x' = -z, z' = x), so points are written turned back."""
    points, corners = [], []
    index = {}
    for quad in quads:
        polygon = []
        for x, y, z in quad:
            key = (num(z), num(y), num(-x))
            if key not in index:
                index[key] = len(points)
                points.append(key)
            polygon.append(index[key])
        # Two triangles per top, written out so the tool knows the edges
        # the knights' queries see (a point on an edge is in no triangle).
        for triangle in triangles_of(polygon):
            corners += triangle[:-1] + [-triangle[-1] - 1]
    flat = ",".join(str(v) for p in points for v in p)
    lines = [
        "; FBX 7.4.0 project file",
        "; written by Tools/LevelMaker/MakeLevels.py",
        "FBXHeaderExtension:  {",
        "\tFBXHeaderVersion: 1003",
        "\tFBXVersion: 7400",
        "}",
        "GlobalSettings:  {",
        "\tVersion: 1000",
        "\tProperties70:  {",
        "\t\tP: \"UpAxis\", \"int\", \"Integer\", \"\",1",
        "\t\tP: \"UpAxisSign\", \"int\", \"Integer\", \"\",1",
        "\t\tP: \"FrontAxis\", \"int\", \"Integer\", \"\",2",
        "\t\tP: \"FrontAxisSign\", \"int\", \"Integer\", \"\",-1",
        "\t\tP: \"CoordAxis\", \"int\", \"Integer\", \"\",0",
        "\t\tP: \"CoordAxisSign\", \"int\", \"Integer\", \"\",1",
        "\t\tP: \"UnitScaleFactor\", \"double\", \"Number\", \"\",1",
        "\t}",
        "}",
        "Objects:  {",
        "\tGeometry: 2000, \"Geometry::NavMesh\", \"Mesh\" {",
        f"\t\tVertices: *{len(points) * 3} {{",
        f"\t\t\ta: {flat}",
        "\t\t}",
        f"\t\tPolygonVertexIndex: *{len(corners)} {{",
        f"\t\t\ta: {','.join(str(c) for c in corners)}",
        "\t\t}",
        "\t}",
        "\tModel: 1000, \"Model::NavMesh\", \"Mesh\" {",
        "\t\tVersion: 232",
        "\t}",
        "}",
        "Connections:  {",
        "\tC: \"OO\",1000,0",
        "\tC: \"OO\",2000,1000",
        "}",
        "",
    ]
    return "\n".join(lines)


# ---------------------------------------------------------------- assets

def asset_names():
    """What the asset folder offers by kind, found by file name as the asset
    manager finds assets."""
    names = {"mesh": set(), "material": set(), "game settings": set(), "texture": set(), "sound event": set(),
             "particle system": set(), "animations": {}}
    for path in ASSETS.rglob("*"):
        if not path.is_file():
            continue
        stem, suffix = path.stem, path.suffix
        if suffix == ".fbx" and (stem.startswith("SM_") or stem.startswith("SK_")):
            names["mesh"].add(stem)
        elif suffix == ".json" and stem.startswith("M_"):
            names["material"].add(stem)
        elif suffix == ".json" and stem.endswith("_GameSettings"):
            names["game settings"].add(stem)
        elif suffix == ".dds":
            names["texture"].add(stem)
        elif suffix == ".json" and stem.startswith("P_"):
            names["particle system"].add(stem)
        elif suffix == ".json" and stem.startswith("SE_") and not stem.endswith("_StateMachine"):
            try:
                names["animations"][stem] = set(json.loads(path.read_text(encoding="utf-8"))) - {"Interpolated"}
            except (OSError, ValueError):
                pass
    bank = ASSETS / "FMOD" / "Desktop" / "Master.bank"
    if bank.is_file():
        for line in bank.read_text(encoding="utf-8").splitlines():
            fields = line.split("\t")
            if len(fields) >= 2 and fields[0] == "event":
                names["sound event"].add(fields[1])
    return names


def knight_settings(source, data):
    """Knights.json: {settings name: {category: {key: value}}}; the AI reads
    every value as a float except "Combat"/"Damage", an integer."""
    required = {"Sight": ["VerticalFOV", "HorizontalFOV", "ViewDistance", "360ViewDistance"],
                "Combat": ["MeleeRange", "Damage"], "Movement": ["SlowDownRadius"],
                "CalmMovement": ["MaxSteeringForce", "SteeringForceMultiplier", "MaxSpeed", "MaxDecel"],
                "AlertedMovement": ["MaxSteeringForce", "SteeringForceMultiplier", "MaxSpeed", "MaxDecel"]}
    if not isinstance(data, dict) or not data:
        raise DescriptionError(f"{source}: not an object of settings names")
    files = {}
    for name, categories in data.items():
        if not name.endswith("_GameSettings"):
            raise DescriptionError(f"{source}: \"{name}\" does not end with \"_GameSettings\"")
        if not isinstance(categories, dict):
            raise DescriptionError(f"{source}: \"{name}\" is not an object of categories")
        out = {}
        for category, keys in required.items():
            values = categories.get(category)
            if not isinstance(values, dict):
                raise DescriptionError(f"{source}: \"{name}\" has no category \"{category}\"")
            for key in keys:
                value = values.get(key)
                if isinstance(value, bool) or not isinstance(value, (int, float)):
                    raise DescriptionError(f"{source}: \"{name}\" \"{category}\"/\"{key}\" is missing or not a number")
        for category, values in categories.items():
            if not isinstance(values, dict):
                raise DescriptionError(f"{source}: \"{name}\" \"{category}\" is not an object")
            out[category] = {}
            for key, value in values.items():
                if isinstance(value, bool) or not isinstance(value, (int, float)):
                    raise DescriptionError(f"{source}: \"{name}\" \"{category}\"/\"{key}\" is not a number")
                whole = category == "Combat" and key == "Damage"
                if whole and not isinstance(value, int):
                    raise DescriptionError(f"{source}: \"{name}\" \"Combat\"/\"Damage\" is not a whole number")
                out[category][key] = int(value) if whole else float(value)
        files[GAMEPLAY_FOLDER / f"{name}.json"] = json.dumps(out, indent=4) + "\n"
    return files


def build_all():
    files = {}
    knights_source = HERE / "Knights.json"
    files.update(knight_settings(knights_source.relative_to(ROOT), load_json(knights_source)))
    kit = load_json(HERE / "Kit.json")
    assets = asset_names()
    assets["game settings"] |= {p.stem for p in files}
    descriptions = sorted((HERE / "Levels").glob("*.json"))
    if not descriptions:
        raise DescriptionError("Tools/LevelMaker/Levels: no level descriptions")
    for path in descriptions:
        source = path.relative_to(ROOT)
        description = load_json(path)
        if not isinstance(description, dict):
            raise DescriptionError(f"{source}: not a JSON object")
        level = Level(source, description, kit, assets)
        if isinstance(description.get("Skybox", "T_CM_Default"), str):
            level.need_asset("the settings", "texture", description.get("Skybox", "T_CM_Default"))
        document = level.build()
        level.check_targets()
        stem = level.name[: -len("Level")]
        if LEVEL_FOLDER / f"{level.name}.json" in files:
            raise DescriptionError(f"{source}: level \"{level.name}\" is described twice")
        files[LEVEL_FOLDER / f"{level.name}.json"] = json.dumps(document, indent=1) + "\n"
        settings = {"Skybox": description.get("Skybox", "T_CM_Default")}
        files[LEVEL_FOLDER / f"{stem}Settings.json"] = json.dumps(settings, indent=4) + "\n"
        files[LEVEL_FOLDER / f"{stem[:-1]}_NavMesh.fbx"] = level.navmesh()
    return files


def main():
    return run(build_all, [LEVEL_FOLDER], __file__, "level description")


if __name__ == "__main__":
    sys.exit(main())
