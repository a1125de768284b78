"""The level kit: static meshes ("SM_") the levels are built from, with the
collision sub-meshes the importer turns into colliders ("UBX_" boxes fitted
to their points, "UCX_" convex pieces used as they are).

Modelled in Blender's axes (Z up); the engine reads Blender's (X, Y, Z) as
its (X, Z, Y). Walkable pieces have their top at height 0 and their pivot in
the middle of the top; standing pieces have their pivot in the middle of
their footprint on the ground.
"""
import math

from mathutils import Matrix, Vector

import Atlas
import ModelKit as K

T = K.translate
R = K.rotate

TILE = 200.0  # centimetres per repeat of the tiling textures


def tiled():
    return K.world_tiling(TILE)


def props(cell):
    return K.atlas_cell(Atlas.cell_rect(Atlas.load("T_Props"), cell))


def collision_box(builder, center, size):
    """A UBX_ box: only its points and first normal and tangent matter to the
    fitting, so it carries plain per-face UVs."""
    K.box(builder, T(*center), size, K.atlas_cell((0, 0, 1, 1)), None)


def slab(builder, size, top_material, side_material, top=0.0):
    """A box whose top face is at height top, tiled in world space; the top
    face gets top_material, the rest side_material."""
    w, d, h = size
    start = len(builder.polygons)
    K.box(builder, T(0, 0, top - h / 2), size, tiled(), side_material)
    # The box's second face is its top.
    indices, uvs, _ = builder.polygons[start + 1]
    builder.polygons[start + 1] = (indices, uvs, top_material)
    if top_material not in builder.materials:
        builder.materials.append(top_material)


def floor(size, height, top, side):
    def build(parts):
        """A walkable slab; top at 0, pivot in the middle of the top."""
        render = parts("Render")
        slab(render, (size, size, height), top, side)
        collision_box(parts("UBX_00"), (0, 0, -height / 2), (size, size, height))
    return build


def wall(width, height, thickness):
    def build(parts):
        """A stone wall with a cap stone, along X; pivot in the middle of its
        foot."""
        render = parts("Render")
        K.box(render, T(0, 0, height / 2), (width, thickness, height), tiled(), "M_StoneWall")
        # A cap stone along the top.
        K.box(render, T(0, 0, height + 6), (width + 8, thickness + 8, 12), tiled(), "M_StoneWall")
        collision_box(parts("UBX_00"), (0, 0, (height + 12) / 2), (width + 8, thickness + 8, height + 12))
    return build


def platform(size, thickness):
    def build(parts):
        """A plank platform on a metal frame; top at 0, pivot in the middle
        of the top."""
        render = parts("Render")
        slab(render, (size, size, thickness), "M_Wood", "M_Metal")
        # Beams under the corners show that it floats on its own.
        for x in (-1, 1):
            for y in (-1, 1):
                K.box(render, T(x * (size / 2 - 12), y * (size / 2 - 12), -thickness - 10), (24, 24, 20), tiled(), "M_Metal",
                      bevel_bottom=0.5)
        collision_box(parts("UBX_00"), (0, 0, -thickness / 2), (size, size, thickness))
    return build


def pillar(height):
    def build(parts):
        """A square stone column; pivot in the middle of its foot."""
        render = parts("Render")
        K.box(render, T(0, 0, 10), (120, 120, 20), tiled(), "M_StoneWall")
        K.box(render, T(0, 0, height / 2), (90, 90, height - 40), tiled(), "M_StoneWall")
        K.box(render, T(0, 0, height - 10), (120, 120, 20), tiled(), "M_StoneWall")
        collision_box(parts("UBX_00"), (0, 0, height / 2), (120, 120, height))
    return build


def ramp(length, width, rise):
    """A wedge rising toward +Y (the engine's +Z) from 0 to rise over length,
    pivot in the middle of its footprint."""
    def build(parts):
        """A wedge rising toward +Y (the engine's +Z); pivot in the middle of
        its footprint, the low edge at the engine's -Z."""
        render = parts("Render")
        start = len(render.polygons)
        outline = [(-length / 2, 0.0), (length / 2, 0.0), (length / 2, rise)]
        # The prism's outline lies in its local XZ plane; turning it a quarter
        # about Z lays the slope along Y.
        K.prism(render, R(90, 'Z'), outline, width, tiled(), "M_StoneWall")
        # The sloped face is the prism's last side (from the top back to the start).
        slope = start + 2 + 2
        indices, uvs, _ = render.polygons[slope]
        render.polygons[slope] = (indices, uvs, "M_StoneFloor")
        render.materials.append("M_StoneFloor")
        K.prism(parts("UCX_00"), R(90, 'Z'), outline, width, K.atlas_cell((0, 0, 1, 1)), None)
    return build


def spring_pad(parts):
    """A round spring pad 100 across and 36 high; pivot in the middle of its
    foot."""
    render = parts("Render")
    K.cylinder(render, Matrix(), 50, 46, 14, 20, tiled(), "M_Metal")
    for i in range(3):
        K.cylinder(render, T(0, 0, 14 + i * 5), 34 - i * 2, 34 - i * 2, 3, 16, tiled(), "M_Metal")
    K.cylinder(render, T(0, 0, 28), 44, 40, 8, 20, props("rubber"), "M_Props")
    collision_box(parts("UBX_00"), (0, 0, 18), (100, 100, 36))


def scroll(parts):
    """A rolled scroll lying along X, pivot at its middle."""
    render = parts("Render")
    K.cylinder(render, T(-18, 0, 0) @ R(90, 'Y'), 6, 6, 36, 12, props("paper"), "M_Props")
    for x in (-21, 18):
        K.cylinder(render, T(x, 0, 0) @ R(90, 'Y'), 3, 3, 3, 10, props("gold"), "M_Props")
        K.sphere(render, T(x + (0 if x > 0 else 0) - (1.5 if x < 0 else -4.5), 0, 0), (2.5, 2.5, 2.5), 8, 5,
                 props("gold"), "M_Props")
    K.cylinder(render, T(-2, 0, 0) @ R(90, 'Y'), 6.5, 6.5, 4, 12, props("rubber"), "M_Props")
    K.box(render, T(0, -7, -8), (3, 1, 14), props("rubber"), "M_Props")


def health_pickup(parts):
    """A red potion, pivot at the middle of the bottle."""
    render = parts("Render")
    K.sphere(render, T(0, 0, -4), (13, 13, 12), 14, 8, props("potion"), "M_Crystal")
    K.cylinder(render, T(0, 0, 6), 5, 4.5, 9, 10, props("glass"), "M_Props")
    K.cylinder(render, T(0, 0, 14), 5.5, 5, 5, 10, props("cork"), "M_Props")


def barrier(parts):
    """Two posts and a see-through magic panel between them, 400 wide."""
    render = parts("Render")
    for x in (-210, 210):
        K.box(render, T(x, 0, 160), (40, 40, 320), tiled(), "M_StoneWall")
        K.sphere(render, T(x, 0, 335), (16, 16, 16), 10, 6, props("crystal"), "M_Crystal")
    K.box(render, T(0, 0, 150), (380, 6, 300), K.world_tiling(400.0), "M_Barrier")
    collision_box(parts("UBX_00"), (0, 0, 160), (460, 40, 320))


def checkpoint(parts):
    """A banner on a pole with a crystal on top, 230 tall."""
    render = parts("Render")
    K.box(render, T(0, 0, 8), (60, 60, 16), tiled(), "M_StoneWall", bevel_top=0.8)
    K.cylinder(render, T(0, 0, 16), 5, 4, 200, 10, tiled(), "M_Wood")
    K.sphere(render, T(0, 0, 222), (10, 10, 12), 8, 6, props("crystal"), "M_Crystal")
    K.box(render, T(28, 0, 175), (50, 2, 60), props("banner"), "M_Props", bevel_bottom=0.6)
    K.cylinder(render, T(2, 0, 205) @ R(90, 'Y'), 2, 2, 54, 8, tiled(), "M_Wood")


def switch(parts):
    """A pressure plate: a stone base with a glowing button on top, 30 high."""
    render = parts("Render")
    K.box(render, T(0, 0, 10), (120, 120, 20), tiled(), "M_StoneWall", bevel_top=0.9)
    K.cylinder(render, T(0, 0, 20), 40, 36, 10, 16, props("crystal"), "M_Crystal")
    collision_box(parts("UBX_00"), (0, 0, 15), (120, 120, 30))


def target(parts):
    """A round target board facing +Y (the engine's +Z) on a post, 170 tall."""
    render = parts("Render")
    K.cylinder(render, T(0, 0, 0), 8, 7, 120, 10, tiled(), "M_Wood")
    board = T(0, 4, 130) @ R(-90, 'X')
    for radius, depth, cell in ((40, 6, "white"), (30, 7, "rubber"), (20, 8, "white"), (10, 9, "gold")):
        K.cylinder(render, board, radius, radius, depth, 20, props(cell), "M_Props")
    collision_box(parts("UBX_00"), (0, 4, 130), (80, 10, 80))
    collision_box(parts("UBX_01"), (0, 0, 60), (16, 16, 120))


def moving_platform(parts):
    """A 300 by 300 platform with glowing stones set in its corners below the
    walkable top; top at 0, pivot in the middle of the top."""
    render = parts("Render")
    slab(render, (300, 300, 30), "M_Wood", "M_Metal")
    K.box(render, T(0, 0, -38), (260, 260, 16), tiled(), "M_Metal", bevel_bottom=0.8)
    for x in (-1, 1):
        for y in (-1, 1):
            K.sphere(render, T(x * 150, y * 150, -15), (10, 10, 8), 8, 5, props("crystal"), "M_Crystal")
    collision_box(parts("UBX_00"), (0, 0, -15), (300, 300, 30))


def spikes(parts):
    """A metal plate full of spikes, 200 by 200, 45 high."""
    render = parts("Render")
    K.box(render, T(0, 0, 5), (200, 200, 10), tiled(), "M_Metal")
    for i in range(4):
        for j in range(4):
            K.cylinder(render, T(-75 + 50 * i, -75 + 50 * j, 10), 14, 0, 35, 6, tiled(), "M_Metal", cap_bottom=False)
    collision_box(parts("UBX_00"), (0, 0, 22.5), (200, 200, 45))


def crate(parts):
    """A wooden crate 100 on a side; pivot in the middle of its foot."""
    render = parts("Render")
    K.box(render, T(0, 0, 50), (100, 100, 100), K.world_tiling(100.0), "M_Wood")
    for x in (-1, 1):
        for y in (-1, 1):
            K.box(render, T(x * 47, y * 47, 50), (10, 10, 102), tiled(), "M_Metal")
    collision_box(parts("UBX_00"), (0, 0, 50), (104, 104, 102))


def exit_portal(parts):
    """A stone arch 360 wide and 420 high around a glowing portal, facing
    +Y (the engine's +Z)."""
    render = parts("Render")
    for x in (-150, 150):
        K.box(render, T(x, 0, 170), (60, 60, 340), tiled(), "M_StoneWall")
    K.box(render, T(0, 0, 380), (360, 70, 80), tiled(), "M_StoneWall")
    K.sphere(render, T(0, 36, 380), (18, 8, 18), 10, 6, props("crystal"), "M_Crystal")
    K.box(render, T(0, 0, 170), (240, 4, 340), K.world_tiling(340.0), "M_Portal")
    collision_box(parts("UBX_00"), (-150, 0, 170), (60, 60, 340))
    collision_box(parts("UBX_01"), (150, 0, 170), (60, 60, 340))
    collision_box(parts("UBX_02"), (0, 0, 380), (360, 70, 80))


def rock(parts):
    """A boulder about 140 wide and 90 high."""
    render = parts("Render")
    points = [Vector((math.cos(a) * r, math.sin(a) * r * 0.85, z))
              for a, r, z in [(2 * math.pi * i / 7, 70 - 8 * (i % 3), 0) for i in range(7)]]
    points += [Vector((p.x * 0.7, p.y * 0.7, 55 + 6 * (i % 2))) for i, p in enumerate(points)]
    points.append(Vector((5, -4, 90)))
    hull_faces = [(0, 1, 2, 3, 4, 5, 6)[::-1]]
    for i in range(7):
        j = (i + 1) % 7
        hull_faces.append((i, j, 7 + j, 7 + i))
        hull_faces.append((7 + i, 7 + j, 14))
    for name, mapping, material in (("Render", tiled(), "M_StoneWall"), ("UCX_00", K.atlas_cell((0, 0, 1, 1)), None)):
        target = parts(name)
        base = len(target.points)
        for p in points:
            target.point(p)
        for face in hull_faces:
            K.quad_strip_polygon(target, [base + i for i in face], [(0.5, 0.5)] * len(face), mapping, material)


def tree(parts):
    """A stylised tree 420 high: a trunk and three stacked cones of leaves."""
    render = parts("Render")
    K.cylinder(render, Matrix(), 22, 14, 200, 10, tiled(), "M_Wood")
    for z, radius, height in ((130, 120, 140), (220, 95, 120), (300, 65, 120)):
        K.cylinder(render, T(0, 0, z), radius, 0, height, 12, props("leaves"), "M_Props")
    collision_box(parts("UBX_00"), (0, 0, 100), (40, 40, 200))


PIECES = {
    "SM_Floor_400": floor(400, 50, "M_StoneFloor", "M_StoneWall"),
    "SM_Floor_200": floor(200, 50, "M_StoneFloor", "M_StoneWall"),
    "SM_Ground_400": floor(400, 100, "M_Grass", "M_Dirt"),
    "SM_Wall_400": wall(400, 400, 50),
    "SM_Wall_200": wall(200, 400, 50),
    "SM_Platform_200": platform(200, 40),
    "SM_Platform_400": platform(400, 40),
    "SM_Pillar_400": pillar(400),
    "SM_Ramp_400": ramp(400, 400, 200),
    "SM_Ramp_Steep_200": ramp(200, 200, 300),
    "SM_SpringPad": spring_pad,
    "SM_Scroll": scroll,
    "SM_HealthPickup": health_pickup,
    "SM_Barrier": barrier,
    "SM_Checkpoint": checkpoint,
    "SM_Switch": switch,
    "SM_Target": target,
    "SM_MovingPlatform": moving_platform,
    "SM_Spikes": spikes,
    "SM_Crate": crate,
    "SM_ExitPortal": exit_portal,
    "SM_Rock": rock,
    "SM_Tree": tree,
}


def build_piece(name, build):
    """Builds one piece: the render mesh is named after the piece, each
    collision part after its kind and the piece."""
    K.reset_scene()
    builders = {}

    def parts(kind):
        if kind not in builders:
            builders[kind] = K.MeshBuilder(name if kind == "Render" else f"{kind[:4]}{name}_{kind[4:]}")
        return builders[kind]
    build(parts)
    return builders, [b.build() for b in builders.values()]


def build_all(out, names, wanted):
    """Writes the wanted pieces; returns {name: (builders, note)}."""
    folder = out / "Meshes" / "LevelKit"
    built = {}
    for name, build in PIECES.items():
        if not wanted(names, name):
            continue
        folder.mkdir(parents=True, exist_ok=True)
        builders, objects = build_piece(name, build)
        K.export_fbx(folder / f"{name}.fbx", objects)
        built[name] = (builders, " ".join((build.__doc__ or "").split()))
    return built
