"""Building blocks of the model scripts, run inside Blender: an empty scene in
centimetres, a mesh builder with simple primitives, armatures and the FBX
export with the settings the engine's importer reads at the right scale and
axes.

Axes: scripts model in Blender's own axes (Z up). The engine turns the file's
(X, Y, Z) into its (X, Z, Y), so a model that faces Blender's +Y faces the
engine's +Z, and a point at Blender's +X lies at the engine's +X.
Lengths are centimetres: one Blender unit is 1 cm (unit scale 0.01), and the
files say so (unit scale factor 1), so neither mesh nor animation import
scales anything.
"""
import datetime
import math

import bpy
from mathutils import Matrix, Vector

import Atlas

# The exporter stamps the clock into each file; a fixed stamp keeps outputs
# byte-identical between runs.
from io_scene_fbx import export_fbx_bin

_original_header = export_fbx_bin.fbx_header_elements
export_fbx_bin.fbx_header_elements = lambda root, scene_data, time=None: _original_header(
    root, scene_data, datetime.datetime(2024, 1, 1))

FPS = 30
SMOOTH_ANGLE = math.radians(50.0)


def reset_scene():
    """An empty scene measured in centimetres at 30 frames per second."""
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.unit_settings.system = 'METRIC'
    scene.unit_settings.scale_length = 0.01
    scene.render.fps = FPS
    scene.render.fps_base = 1.0
    return scene


def material(name):
    """A material slot by name; the engine keeps only each polygon's slot."""
    found = bpy.data.materials.get(name)
    return found if found is not None else bpy.data.materials.new(name)


class MeshBuilder:
    """Polygons with per-corner UVs, a material per polygon and bone weights
    per vertex, turned into one Blender mesh object at the end."""

    def __init__(self, name):
        self.name = name
        self.points = []
        self.weights = []       # per point: {bone: weight}
        self.polygons = []      # (point indices, uvs, material name)
        self.materials = []     # material names in first-use order

    def point(self, co, weights=None):
        self.points.append(Vector(co))
        self.weights.append(dict(weights or {}))
        return len(self.points) - 1

    def polygon(self, indices, uvs, material_name):
        """material_name None leaves the polygon without a material (the
        collision parts: the file's material list holds only drawn ones)."""
        if material_name is not None and material_name not in self.materials:
            self.materials.append(material_name)
        self.polygons.append((list(indices), [tuple(uv) for uv in uvs], material_name))

    def build(self, parent=None):
        mesh = bpy.data.meshes.new(self.name)
        mesh.from_pydata([tuple(p) for p in self.points], [], [p[0] for p in self.polygons])
        for name in self.materials:
            mesh.materials.append(material(name))
        uv_layer = mesh.uv_layers.new(name="UVMap")
        colors = mesh.color_attributes.new(name="Color", type='FLOAT_COLOR', domain='CORNER')
        for polygon, (indices, uvs, material_name) in zip(mesh.polygons, self.polygons):
            polygon.material_index = self.materials.index(material_name) if material_name is not None else 0
            polygon.use_smooth = True
            for corner, loop in enumerate(polygon.loop_indices):
                uv_layer.data[loop].uv = uvs[corner]
                colors.data[loop].color = (1.0, 1.0, 1.0, 1.0)
        mesh.use_auto_smooth = True
        mesh.auto_smooth_angle = SMOOTH_ANGLE
        mesh.validate()
        mesh.update()
        obj = bpy.data.objects.new(self.name, mesh)
        bpy.context.scene.collection.objects.link(obj)
        groups = {}
        for index, weights in enumerate(self.weights):
            for bone, weight in weights.items():
                if weight <= 0.0:
                    continue
                if bone not in groups:
                    groups[bone] = obj.vertex_groups.new(name=bone)
                groups[bone].add([index], weight, 'REPLACE')
        if parent is not None:
            obj.parent = parent
            if parent.type == 'ARMATURE':
                modifier = obj.modifiers.new("Armature", 'ARMATURE')
                modifier.object = parent
        return obj


# Surface mappings: a primitive hands each corner its model-space position,
# the polygon's normal and the corner's own (u, v) on the part; the mapping
# returns the UV written to the file.

def atlas_cell(rect, scale=(1.0, 1.0)):
    """The part's own (u, v) squeezed into a rectangle (u0, v0, u1, v1) of an
    atlas, optionally repeating scale times across it."""
    u0, v0, u1, v1 = rect
    inset = 0.004

    def mapping(position, normal, uv):
        u = (uv[0] * scale[0]) % 1.0 if scale[0] != 1.0 else uv[0]
        v = (uv[1] * scale[1]) % 1.0 if scale[1] != 1.0 else uv[1]
        return (u0 + inset + (u1 - u0 - 2 * inset) * u, v0 + inset + (v1 - v0 - 2 * inset) * v)
    return mapping


def atlas_cells(texture):
    """A mapping maker for the named cells of a texture's atlas:
    cell(name, scale) is atlas_cell of that cell's rectangle."""
    atlas = Atlas.load(texture)

    def cell(name, scale=(1.0, 1.0)):
        return atlas_cell(Atlas.cell_rect(atlas, name), scale)
    return cell


def on(bone):
    """Weights that bind a part rigidly to one bone."""
    return {bone: 1.0}


def world_tiling(tile_size):
    """Planar projection along the polygon's main axis, one texture repeat
    per tile_size centimetres, so neighbouring pieces continue the pattern."""
    def mapping(position, normal, uv):
        n = [abs(normal.x), abs(normal.y), abs(normal.z)]
        axis = n.index(max(n))
        if axis == 2:
            u, v = position.x, position.y
        elif axis == 0:
            u, v = position.y * (1 if normal.x > 0 else -1), position.z
        else:
            u, v = -position.x * (1 if normal.y > 0 else -1), position.z
        return (u / tile_size, v / tile_size)
    return mapping


def _face_normal(points):
    normal = Vector((0.0, 0.0, 0.0))
    for i in range(len(points)):
        a, b = points[i], points[(i + 1) % len(points)]
        normal.x += (a.y - b.y) * (a.z + b.z)
        normal.y += (a.z - b.z) * (a.x + b.x)
        normal.z += (a.x - b.x) * (a.y + b.y)
    return normal.normalized() if normal.length > 0 else normal


def quad_strip_polygon(builder, indices, part_uvs, mapping, material_name):
    positions = [builder.points[i] for i in indices]
    normal = _face_normal(positions)
    builder.polygon(indices, [mapping(p, normal, uv) for p, uv in zip(positions, part_uvs)], material_name)


def box(builder, matrix, size, mapping, material_name, weights=None, bevel_bottom=1.0, bevel_top=1.0):
    """A box of size (x, y, z) centred on the origin of matrix; the top face
    can be scaled by bevel_top and the bottom by bevel_bottom (a frustum)."""
    hx, hy, hz = size[0] / 2, size[1] / 2, size[2] / 2
    corners = []
    for z, scale in ((-hz, bevel_bottom), (hz, bevel_top)):
        for x, y in ((-hx, -hy), (hx, -hy), (hx, hy), (-hx, hy)):
            corners.append(matrix @ Vector((x * scale, y * scale, z)))
    faces = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
    uvs = [(0, 0), (1, 0), (1, 1), (0, 1)]
    for face in faces:
        # Points are not shared between faces: boxes keep hard edges and
        # whole UV squares on every side.
        indices = [builder.point(corners[c], _weights_at(weights, corners[c])) for c in face]
        quad_strip_polygon(builder, indices, uvs, mapping, material_name)


def _weights_at(weights, position):
    return weights(position) if callable(weights) else weights


def cylinder(builder, matrix, radius_bottom, radius_top, height, segments, mapping, material_name, weights=None,
             cap_bottom=True, cap_top=True, rings=1):
    """A cylinder or cone along the local +Z axis from 0 to height."""
    ring_points = []
    for r in range(rings + 1):
        t = r / rings
        radius = radius_bottom + (radius_top - radius_bottom) * t
        row = []
        for s in range(segments + 1):
            angle = 2 * math.pi * s / segments
            p = matrix @ Vector((math.cos(angle) * radius, math.sin(angle) * radius, height * t))
            row.append(builder.point(p, _weights_at(weights, p)))
        ring_points.append(row)
    for r in range(rings):
        for s in range(segments):
            indices = [ring_points[r][s], ring_points[r][s + 1], ring_points[r + 1][s + 1], ring_points[r + 1][s]]
            uvs = [(s / segments, r / rings), ((s + 1) / segments, r / rings),
                   ((s + 1) / segments, (r + 1) / rings), (s / segments, (r + 1) / rings)]
            quad_strip_polygon(builder, indices, uvs, mapping, material_name)
    for cap, z, radius, flip in ((cap_bottom, 0.0, radius_bottom, True), (cap_top, height, radius_top, False)):
        if not cap or radius <= 0.0:
            continue
        indices, uvs = [], []
        for s in range(segments):
            angle = 2 * math.pi * s / segments
            p = matrix @ Vector((math.cos(angle) * radius, math.sin(angle) * radius, z))
            indices.append(builder.point(p, _weights_at(weights, p)))
            uvs.append((0.5 + 0.5 * math.cos(angle), 0.5 + 0.5 * math.sin(angle)))
        if flip:
            indices.reverse()
            uvs.reverse()
        quad_strip_polygon(builder, indices, uvs, mapping, material_name)


def sphere(builder, matrix, radii, segments, rings, mapping, material_name, weights=None):
    """An ellipsoid of radii (x, y, z) around the origin of matrix."""
    rows = []
    for r in range(rings + 1):
        theta = math.pi * r / rings
        row = []
        for s in range(segments + 1):
            phi = 2 * math.pi * s / segments
            p = matrix @ Vector((math.sin(theta) * math.cos(phi) * radii[0], math.sin(theta) * math.sin(phi) * radii[1],
                                 -math.cos(theta) * radii[2]))
            row.append(builder.point(p, _weights_at(weights, p)))
        rows.append(row)
    for r in range(rings):
        for s in range(segments):
            uvs = [(s / segments, r / rings), ((s + 1) / segments, r / rings),
                   ((s + 1) / segments, (r + 1) / rings), (s / segments, (r + 1) / rings)]
            indices = [rows[r][s], rows[r][s + 1], rows[r + 1][s + 1], rows[r + 1][s]]
            if r == 0:
                quad_strip_polygon(builder, [indices[0], indices[2], indices[3]], [uvs[0], uvs[2], uvs[3]], mapping, material_name)
            elif r == rings - 1:
                quad_strip_polygon(builder, indices[:3], uvs[:3], mapping, material_name)
            else:
                quad_strip_polygon(builder, indices, uvs, mapping, material_name)


def prism(builder, matrix, outline, depth, mapping, material_name, weights=None):
    """An extruded convex outline: outline points (x, z) in the local XZ plane,
    counter-clockwise seen from -Y, extruded from y = -depth/2 to +depth/2."""
    front, back = [], []
    for x, z in outline:
        pf = matrix @ Vector((x, -depth / 2, z))
        pb = matrix @ Vector((x, depth / 2, z))
        front.append((pf, x, z))
        back.append((pb, x, z))
    xs = [p[0] for p in outline]
    zs = [p[1] for p in outline]
    span = max(max(xs) - min(xs), max(zs) - min(zs), 1e-6)

    def cap(points, reverse):
        indices = [builder.point(p, _weights_at(weights, p)) for p, _, _ in points]
        uvs = [((x - min(xs)) / span, (z - min(zs)) / span) for _, x, z in points]
        if reverse:
            indices.reverse()
            uvs.reverse()
        quad_strip_polygon(builder, indices, uvs, mapping, material_name)
    cap(front, False)
    cap(back, True)
    count = len(outline)
    for i in range(count):
        j = (i + 1) % count
        corners = [front[i][0], front[j][0], back[j][0], back[i][0]]
        indices = [builder.point(p, _weights_at(weights, p)) for p in corners]
        quad_strip_polygon(builder, list(reversed(indices)), [(1, 0), (1, 1), (0, 1), (0, 0)], mapping, material_name)


def translate(x, y, z):
    return Matrix.Translation((x, y, z))


def rotate(degrees, axis):
    return Matrix.Rotation(math.radians(degrees), 4, axis)


def export_fbx(path, objects, animation=False):
    """Writes the objects to one binary FBX file with the project's export
    settings: centimetres throughout, Blender's own axes in the file (the
    importer converts them), no leaf bones, every frame of the scene's range
    baked when animation is set."""
    for obj in bpy.context.scene.objects:
        obj.select_set(obj in objects)
    types = {obj.type for obj in objects}
    bpy.ops.export_scene.fbx(
        filepath=str(path), use_selection=True, object_types=types,
        apply_unit_scale=True, apply_scale_options='FBX_SCALE_ALL', global_scale=1.0,
        axis_forward='Y', axis_up='Z', use_space_transform=True, bake_space_transform=False,
        use_mesh_modifiers=True, mesh_smooth_type='FACE', colors_type='LINEAR', use_tspace=False,
        use_triangles=False, use_custom_props=False, add_leaf_bones=False,
        primary_bone_axis='Y', secondary_bone_axis='X', use_armature_deform_only=False, armature_nodetype='NULL',
        bake_anim=animation, bake_anim_use_all_bones=True, bake_anim_use_nla_strips=False,
        bake_anim_use_all_actions=False, bake_anim_force_startend_keying=True, bake_anim_step=1.0,
        bake_anim_simplify_factor=0.0, path_mode='STRIP', embed_textures=False)
