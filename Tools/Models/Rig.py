"""Armatures, sockets and clips inside Blender.

Skeletons are tables of bones (name, parent, head, tail) in Blender's axes
with the character facing +Y. Clips are written as rotations in character
axes (X right, Y forward, Z up), each turning a bone about axes that its
parent carries along; the code turns them into the bones' own rotations.
Every frame is keyed, so the file holds exactly the poses computed here.
"""
import math

import bpy
from mathutils import Euler, Vector


def build_armature(name, bones, sockets):
    """An armature object named name from the bone table, and one empty per
    (socket name, bone) hanging on that bone: the importer's sockets."""
    data = bpy.data.armatures.new(name)
    armature = bpy.data.objects.new(name, data)
    bpy.context.scene.collection.objects.link(armature)
    bpy.context.view_layer.objects.active = armature
    bpy.ops.object.mode_set(mode='EDIT')
    for bone_name, parent, head, tail in bones:
        edit = data.edit_bones.new(bone_name)
        edit.head = head
        edit.tail = tail
        edit.roll = 0.0
        if parent:
            edit.parent = data.edit_bones[parent]
            edit.use_connect = False
    bpy.ops.object.mode_set(mode='OBJECT')
    empties = []
    for socket_name, bone in sockets:
        empty = bpy.data.objects.new(socket_name, None)
        bpy.context.scene.collection.objects.link(empty)
        empty.parent = armature
        empty.parent_type = 'BONE'
        empty.parent_bone = bone
        empty.empty_display_size = 5.0
        empties.append(empty)
    for pose_bone in armature.pose.bones:
        pose_bone.rotation_mode = 'QUATERNION'
    return armature, empties


def apply_pose(armature, pose):
    """Sets every pose bone from a pose {bone: (pitch, roll, yaw) degrees,
    "@" + bone: offset (x, y, z) cm}, both in character axes."""
    for pose_bone in armature.pose.bones:
        rest = pose_bone.bone.matrix_local.to_3x3()
        angles = pose.get(pose_bone.name, (0.0, 0.0, 0.0))
        turn = Euler([math.radians(a) for a in angles], 'XYZ').to_matrix()
        local = rest.inverted() @ turn @ rest
        pose_bone.rotation_quaternion = local.to_quaternion()
        offset = pose.get("@" + pose_bone.name, (0.0, 0.0, 0.0))
        pose_bone.location = rest.inverted() @ Vector(offset)
        pose_bone.scale = (1.0, 1.0, 1.0)


def key_clip(armature, name, frames, pose_at):
    """One action of frames + 1 keyed frames (0 to frames) from pose_at(f)."""
    action = bpy.data.actions.new(name)
    armature.animation_data_create()
    armature.animation_data.action = action
    scene = bpy.context.scene
    scene.frame_start = 0
    scene.frame_end = frames
    for frame in range(frames + 1):
        apply_pose(armature, pose_at(frame))
        for pose_bone in armature.pose.bones:
            pose_bone.keyframe_insert("rotation_quaternion", frame=frame)
            pose_bone.keyframe_insert("location", frame=frame)
    for curve in action.fcurves:
        for point in curve.keyframe_points:
            point.interpolation = 'LINEAR'
    return action


def clear_clip(armature):
    if armature.animation_data is not None:
        armature.animation_data.action = None
    for pose_bone in armature.pose.bones:
        pose_bone.rotation_quaternion = (1.0, 0.0, 0.0, 0.0)
        pose_bone.location = (0.0, 0.0, 0.0)
        pose_bone.scale = (1.0, 1.0, 1.0)


