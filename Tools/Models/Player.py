"""The player: a small mage in a blue robe and pointed hat, 130 cm to the
top of the head (about 158 cm to the tip of the hat), feet on the origin,
facing Blender's +Y (the engine's +Z). Rigidly skinned parts on 24 bones;
the foot solver's chains run Player_LeftLeg1 -> Player_LeftLeg2 ->
Player_LeftFoot1 (and the right side alike)."""
import math

from Poses import Legs, blend_keys, cycle

NAME = "Player"
ROOT = "Player_Root"
MATERIAL = "M_Player"

# name, parent, head, tail (cm, Blender axes, facing +Y, the character's
# left at -X).
BONES = [
    ("Player_Root", None, (0, 0, 0), (0, 12, 0)),
    ("Player_Hips", "Player_Root", (0, 0, 62), (0, 0, 72)),
    ("Player_Spine1", "Player_Hips", (0, 0, 72), (0, 0, 84)),
    ("Player_Spine2", "Player_Spine1", (0, 0, 84), (0, 0, 98)),
    ("Player_Neck", "Player_Spine2", (0, 0, 98), (0, 0, 104)),
    # The head bone points forward, so its axes carry the view direction.
    ("Player_Head", "Player_Neck", (0, 0, 104), (0, 14, 104)),
    ("Player_Hat", "Player_Head", (0, 0, 137), (0, -6, 156)),
    ("Player_Cape", "Player_Spine2", (0, -10, 97), (0, -13, 70)),
]
for side, sign in (("Left", -1), ("Right", 1)):
    BONES += [
        (f"Player_{side}Shoulder", "Player_Spine2", (sign * 3, 0, 95), (sign * 11, 0, 95)),
        (f"Player_{side}Arm1", f"Player_{side}Shoulder", (sign * 12, 0, 95), (sign * 14, 0, 76)),
        (f"Player_{side}Arm2", f"Player_{side}Arm1", (sign * 14, 0, 76), (sign * 15, 2, 59)),
        (f"Player_{side}Hand", f"Player_{side}Arm2", (sign * 15, 2, 59), (sign * 15, 3, 51)),
        (f"Player_{side}Leg1", "Player_Hips", (sign * 7, 0, 62), (sign * 7, 0, 34)),
        (f"Player_{side}Leg2", f"Player_{side}Leg1", (sign * 7, 0, 34), (sign * 7, 0, 9)),
        (f"Player_{side}Foot1", f"Player_{side}Leg2", (sign * 7, 0, 9), (sign * 7, 9, 3)),
        (f"Player_{side}Foot2", f"Player_{side}Foot1", (sign * 7, 9, 3), (sign * 7, 16, 3)),
    ]

SOCKETS = []


def build_mesh(builder):
    # Blender only: the clip tables below are read without it.
    from mathutils import Matrix

    import ModelKit as K

    cell = K.atlas_cells("T_Player")
    on = K.on
    T = K.translate
    m = MATERIAL
    # Head, face and hat.
    K.sphere(builder, T(0, 1, 117), (13, 12.5, 13.5), 14, 9, cell("skin"), m, on("Player_Head"))
    for x in (-4.6, 4.6):
        K.sphere(builder, T(x, 12.2, 118.5), (2.2, 1.2, 3.0), 8, 5, cell("eyes"), m, on("Player_Head"))
    K.sphere(builder, T(0, 13.5, 114.5), (2.0, 2.0, 2.0), 8, 5, cell("skin"), m, on("Player_Head"))
    K.sphere(builder, T(0, -3, 121), (13.8, 13.2, 11.5), 14, 7, cell("hair"), m, on("Player_Head"))
    K.cylinder(builder, T(0, 0, 127), 24, 23, 2.5, 18, cell("hat"), m, on("Player_Head"))
    K.cylinder(builder, T(0, 0, 129.5), 14.5, 13.5, 1.8, 14, cell("trim"), m, on("Player_Head"))
    K.cylinder(builder, T(0, 0, 131.3), 13.5, 7.5, 10, 14, cell("hat"), m, on("Player_Head"), cap_bottom=False)
    hat_tip = Matrix.Translation((0, -1, 141.3)) @ Matrix.Rotation(math.radians(-14), 4, 'X')
    K.cylinder(builder, hat_tip, 7.5, 0.0, 18, 14, cell("hat"), m, on("Player_Hat"), cap_bottom=False)
    # Neck, scarf and robe.
    K.cylinder(builder, T(0, 0, 97), 5, 5, 8, 10, cell("skin"), m, on("Player_Neck"))
    K.cylinder(builder, T(0, 0, 96), 9.5, 8.5, 5.5, 14, cell("scarf"), m, on("Player_Spine2"))
    scarf_end = Matrix.Translation((5, 7, 96)) @ Matrix.Rotation(math.radians(12), 4, 'Y')
    K.box(builder, scarf_end @ T(0, 0, -8), (5, 1.6, 16), cell("scarf"), m, on("Player_Spine2"))
    K.box(builder, T(0, 0, 91), (27, 17, 14), cell("robe"), m, on("Player_Spine2"), bevel_bottom=0.92, bevel_top=0.78)
    K.box(builder, T(0, 0, 78), (24, 15.5, 14), cell("robe"), m, on("Player_Spine1"), bevel_bottom=1.05, bevel_top=1.08)
    K.cylinder(builder, T(0, 0, 69), 13.8, 13.8, 4.0, 16, cell("belt"), m, on("Player_Spine1"))
    K.box(builder, T(0, 14.2, 71), (5, 1.2, 4.4), cell("trim"), m, on("Player_Spine1"))
    # The skirt of the robe follows the hips; its hem carries the trim.
    K.cylinder(builder, T(0, 0, 47), 20, 14, 22, 16, cell("robe"), m, on("Player_Hips"), cap_bottom=False)
    K.cylinder(builder, T(0, 0, 44), 20.6, 20.2, 3.0, 16, cell("trim"), m, on("Player_Hips"), cap_top=False)
    # Cape on the back.
    K.box(builder, T(0, -11.5, 83), (24, 1.5, 28), cell("cape"), m, on("Player_Cape"), bevel_bottom=1.25)
    # Arms.
    for side, sign in (("Left", -1), ("Right", 1)):
        shoulder, arm1, arm2, hand = (f"Player_{side}{b}" for b in ("Shoulder", "Arm1", "Arm2", "Hand"))
        K.sphere(builder, T(sign * 12.5, 0, 94), (6.5, 6.5, 6.0), 10, 6, cell("robe"), m, on(shoulder))
        upper = Matrix.Translation((sign * 12, 0, 95)) @ Matrix.Rotation(math.radians(180 + sign * 6), 4, 'Y')
        K.cylinder(builder, upper, 5.0, 4.4, 19, 10, cell("robe"), m, on(arm1), cap_bottom=False)
        lower = Matrix.Translation((sign * 14, 0, 76)) @ Matrix.Rotation(math.radians(180 + sign * 3), 4, 'Y') \
            @ Matrix.Rotation(math.radians(-7), 4, 'X')
        K.cylinder(builder, lower, 4.3, 6.0, 14, 10, cell("robe"), m, on(arm2))
        cuff = lower @ T(0, 0, 13)
        K.cylinder(builder, cuff, 6.1, 6.3, 2.5, 10, cell("trim"), m, on(arm2))
        K.sphere(builder, T(sign * 15, 2.6, 55.5), (3.6, 3.8, 4.6), 10, 6, cell("skin"), m, on(hand))
    # Legs and boots.
    for side, sign in (("Left", -1), ("Right", 1)):
        leg1, leg2, foot1, foot2 = (f"Player_{side}{b}" for b in ("Leg1", "Leg2", "Foot1", "Foot2"))
        K.cylinder(builder, T(sign * 7, 0, 34), 5.0, 6.0, 27, 10, cell("pants"), m, on(leg1))
        K.sphere(builder, T(sign * 7, 0, 34), (5.0, 5.0, 5.0), 10, 6, cell("pants"), m, on(leg2))
        K.cylinder(builder, T(sign * 7, 0, 9), 5.2, 4.5, 25, 10, cell("pants"), m, on(leg2))
        K.cylinder(builder, T(sign * 7, 0, 8), 5.8, 5.8, 9, 10, cell("boots"), m, on(leg2))
        K.box(builder, T(sign * 7, 4.5, 4), (10, 15, 8), cell("boots"), m, on(foot1), bevel_top=0.85)
        K.box(builder, T(sign * 7, 13, 2.8), (9, 6, 5.6), cell("boots"), m, on(foot2), bevel_top=0.8)


# Clips: name -> (frames at 30 per second, loops, pose function). Poses give
# per bone (pitch, roll, yaw) in degrees about the character's right, forward
# and up axes (a positive pitch swings a hanging limb forward and leans an
# upright bone back), and "@Player_Hips" an offset in centimetres.

# Thigh 28 cm, shin 25 cm.
LEGS = Legs("Player_Hips", ("Player_LeftLeg1", "Player_LeftLeg2", "Player_LeftFoot1",
                            "Player_RightLeg1", "Player_RightLeg2", "Player_RightFoot1"), 28.0, 25.0)


def _arms(pose, left, right, left_elbow=(0, 0, 0), right_elbow=(0, 0, 0)):
    pose["Player_LeftArm1"] = left
    pose["Player_RightArm1"] = right
    pose["Player_LeftArm2"] = left_elbow
    pose["Player_RightArm2"] = right_elbow


def idle(f):
    n = 60
    breath = cycle(f, n)
    pose = {"@Player_Hips": (0, 0, -0.6 + 0.6 * breath),
            "Player_Spine1": (1.5 * breath, 0, 0), "Player_Spine2": (1.0 * breath, 0, 0),
            "Player_Head": (-2 + 2 * cycle(f, n, 0.25), 0, 3 * cycle(f, n, 0.1)),
            "Player_Hat": (4 * cycle(f, n, 0.3), 3 * cycle(f, n, 0.05), 0),
            "Player_Cape": (3 + 2 * cycle(f, n, 0.2), 0, 0)}
    _arms(pose, (4, 8 + 2 * breath, 0), (4, -8 - 2 * breath, 0), (12, 0, 0), (12, 0, 0))
    LEGS.set(pose, 2, -4, 2, -4, 2, 2)
    return pose


def run(f):
    n = 16
    s = cycle(f, n)
    c = cycle(f, n, 0.25)
    bounce = abs(s)
    # A leg swinging back bends its knee most as it passes under the body.
    left_hip, left_knee = 45 * s, -20 - 55 * max(0.0, c)
    right_hip, right_knee = -45 * s, -20 - 55 * max(0.0, -c)
    # The hips ride on the lower leg, with a short flight between steps.
    drop = min(LEGS.drop(left_hip, left_knee), LEGS.drop(right_hip, right_knee))
    pose = {"@Player_Hips": (0, 0, -drop + 3 * bounce),
            "Player_Hips": (0, 0, 8 * s),
            "Player_Spine1": (-10, 0, -6 * s), "Player_Spine2": (-6, 0, -6 * s),
            "Player_Head": (8, 0, 4 * s),
            "Player_Hat": (18 + 8 * c, 0, 0),
            "Player_Cape": (35 + 10 * c, 0, 0)}
    _arms(pose, (-40 * s, 10, 0), (40 * s, -10, 0), (50 + 15 * s, 0, 0), (50 - 15 * s, 0, 0))
    # Feet kept flat to the ground.
    LEGS.set(pose, left_hip, left_knee, right_hip, right_knee, -(left_hip + left_knee), -(right_hip + right_knee))
    return pose


def jump(f):
    takeoff = LEGS.stance(40, -70, Player_Spine1=(-15, 0, 0), Player_Head=(10, 0, 0),
                          Player_LeftArm1=(-30, 10, 0), Player_RightArm1=(-30, -10, 0))
    stretch = {"@Player_Hips": (0, 0, 3), "Player_Spine1": (5, 0, 0), "Player_Head": (-10, 0, 0), "Player_Hat": (25, 0, 0),
               "Player_Cape": (30, 0, 0),
               "Player_LeftArm1": (150, -15, 0), "Player_RightArm1": (150, 15, 0),
               "Player_LeftArm2": (10, 0, 0), "Player_RightArm2": (10, 0, 0),
               "Player_LeftLeg1": (-5, 0, 0), "Player_LeftLeg2": (-5, 0, 0), "Player_LeftFoot1": (-30, 0, 0),
               "Player_RightLeg1": (-5, 0, 0), "Player_RightLeg2": (-5, 0, 0), "Player_RightFoot1": (-30, 0, 0)}
    tuck = {"Player_Spine1": (-5, 0, 0), "Player_Hat": (15, 0, 0), "Player_Cape": (20, 0, 0),
            "Player_LeftArm1": (60, 40, 0), "Player_RightArm1": (60, -40, 0),
            "Player_LeftArm2": (40, 0, 0), "Player_RightArm2": (40, 0, 0),
            "Player_LeftLeg1": (60, 0, 0), "Player_LeftLeg2": (-90, 0, 0),
            "Player_RightLeg1": (20, 0, 0), "Player_RightLeg2": (-40, 0, 0)}
    return blend_keys([(0, takeoff), (4, stretch), (10, tuck)], f)


def fall(f):
    n = 20
    s = cycle(f, n)
    pose = {"Player_Spine1": (6, 0, 0), "Player_Head": (-8, 0, 0),
            "Player_Hat": (-25 + 6 * s, 5 * s, 0), "Player_Cape": (-30 + 8 * s, 0, 0)}
    _arms(pose, (20 + 10 * s, 70 + 8 * s, 0), (20 - 10 * s, -70 - 8 * s, 0), (30, 0, 0), (30, 0, 0))
    LEGS.set(pose, 25 + 10 * s, -40, 5 - 10 * s, -20, 10, 10)
    return pose


def land(f):
    squat = LEGS.stance(55, -95, Player_Spine1=(-20, 0, 0), Player_Head=(15, 0, 0),
                        Player_Hat=(20, 0, 0), Player_Cape=(25, 0, 0),
                        Player_LeftArm1=(30, 25, 0), Player_RightArm1=(30, -25, 0))
    return blend_keys([(0, squat), (6, idle(0))], f)


def hard_land(f):
    squat = LEGS.stance(85, -140, Player_Spine1=(-35, 0, 0), Player_Spine2=(-10, 0, 0),
                        Player_Head=(25, 0, 0), Player_Hat=(35, 0, 0), Player_Cape=(40, 0, 0),
                        Player_LeftArm1=(50, 45, 0), Player_RightArm1=(50, -45, 0),
                        Player_LeftArm2=(30, 0, 0), Player_RightArm2=(30, 0, 0))
    return blend_keys([(0, squat), (6, squat), (15, idle(0))], f)


def dash(f):
    n = 10
    s = cycle(f, n)
    pose = {"Player_Spine1": (-10, 0, 0), "Player_Head": (20, 0, 0),
            "Player_Hat": (55 + 5 * s, 0, 0), "Player_Cape": (75 + 6 * s, 3 * s, 0)}
    _arms(pose, (-60, 20, 0), (-60, -20, 0), (20, 0, 0), (20, 0, 0))
    LEGS.set(pose, -20, -60, -35, -30, -30, -30)
    return pose


def wall_slide(f):
    n = 20
    s = cycle(f, n)
    pose = {"Player_Spine1": (5, 0, 0), "Player_Head": (-10, 0, 15), "Player_Hat": (-20 + 4 * s, 0, 0),
            "Player_Cape": (-25 + 4 * s, 0, 0)}
    _arms(pose, (150, -25, 0), (120, 30, 0), (20 + 4 * s, 0, 0), (35, 0, 0))
    LEGS.set(pose, 40, -70, 10, -25, 20, 0)
    return pose


def ledge_grab(f):
    reach = {"@Player_Hips": (0, -5, 0), "Player_Spine1": (10, 0, 0), "Player_Head": (-20, 0, 0),
             "Player_LeftArm1": (170, 0, 0), "Player_RightArm1": (170, 0, 0),
             "Player_LeftLeg1": (10, 0, 0), "Player_LeftLeg2": (-30, 0, 0), "Player_LeftFoot1": (20, 0, 0),
             "Player_RightLeg1": (0, 0, 0), "Player_RightLeg2": (-15, 0, 0), "Player_RightFoot1": (15, 0, 0)}
    pull = {"@Player_Hips": (0, 0, 5), "Player_Spine1": (-30, 0, 0), "Player_Head": (15, 0, 0),
            "Player_LeftArm1": (80, 20, 0), "Player_RightArm1": (80, -20, 0),
            "Player_LeftArm2": (100, 0, 0), "Player_RightArm2": (100, 0, 0),
            "Player_LeftLeg1": (90, 0, 0), "Player_LeftLeg2": (-120, 0, 0),
            "Player_RightLeg1": (60, 0, 0), "Player_RightLeg2": (-100, 0, 0)}
    over = {"Player_Spine1": (-10, 0, 0), "Player_LeftArm1": (20, 20, 0), "Player_RightArm1": (20, -20, 0),
            "Player_LeftLeg1": (30, 0, 0), "Player_LeftLeg2": (-40, 0, 0),
            "Player_RightLeg1": (15, 0, 0), "Player_RightLeg2": (-20, 0, 0)}
    return blend_keys([(0, reach), (5, pull), (12, over)], f)


def channel(f):
    n = 30
    s = cycle(f, n)
    tremble = cycle(f, 6)
    pose = {"@Player_Hips": (0, 0, -1.5), "Player_Spine1": (-6, 0, 0), "Player_Spine2": (-4, 0, 0),
            "Player_Head": (4, 0, 0), "Player_Hat": (6 * s, 4 * s, 0), "Player_Cape": (10 + 8 * s, 0, 0)}
    # Both hands held out in front, drawn together.
    _arms(pose, (70 + tremble, 0, -20), (70 - tremble, 0, 20), (40, 0, 0), (40, 0, 0))
    LEGS.set(pose, 15, -25, -8, -10, 10, 18)
    return pose


def cast(f):
    wind = {"Player_Spine1": (0, 0, 25), "Player_Spine2": (5, 0, 15), "Player_Head": (0, 0, -25),
            "Player_LeftArm1": (40, 0, 20), "Player_RightArm1": (150, 0, 30), "Player_RightArm2": (70, 0, 0),
            "Player_LeftLeg1": (15, 0, 0), "Player_LeftLeg2": (-25, 0, 0), "Player_LeftFoot1": (10, 0, 0)}
    throw = {"Player_Spine1": (-15, 0, -25), "Player_Spine2": (-5, 0, -15), "Player_Head": (5, 0, 20),
             "Player_Hat": (20, 0, 0), "Player_Cape": (25, 0, 0),
             "Player_LeftArm1": (-20, 20, 0), "Player_RightArm1": (95, 0, -10), "Player_RightArm2": (0, 0, 0),
             "Player_LeftLeg1": (30, 0, 0), "Player_LeftLeg2": (-40, 0, 0), "Player_LeftFoot1": (10, 0, 0),
             "Player_RightLeg1": (-20, 0, 0), "Player_RightFoot1": (20, 0, 0)}
    return blend_keys([(0, wind), (3, throw), (10, idle(0))], f)


def hit(f):
    recoil = {"@Player_Hips": (0, -4, -2), "Player_Spine1": (20, 0, 0), "Player_Spine2": (10, 0, 0),
              "Player_Head": (-25, 0, 0), "Player_Hat": (-35, 0, 0), "Player_Cape": (-10, 0, 0),
              "Player_LeftArm1": (45, 50, 0), "Player_RightArm1": (45, -50, 0),
              "Player_LeftArm2": (40, 0, 0), "Player_RightArm2": (40, 0, 0),
              "Player_LeftLeg1": (25, 0, 0), "Player_LeftLeg2": (-30, 0, 0), "Player_LeftFoot1": (5, 0, 0)}
    return blend_keys([(0, idle(0)), (2, recoil), (10, idle(0))], f)


def bonk(f):
    dazed = {"@Player_Hips": (0, -6, -3), "Player_Spine1": (25, 0, 0), "Player_Head": (-20, 15, 0),
             "Player_Hat": (-40, 20, 0), "Player_Cape": (-15, 0, 0),
             "Player_LeftArm1": (60, 60, 0), "Player_RightArm1": (60, -60, 0),
             "Player_LeftArm2": (50, 0, 0), "Player_RightArm2": (50, 0, 0),
             "Player_LeftLeg1": (30, 0, 0), "Player_LeftLeg2": (-45, 0, 0), "Player_LeftFoot1": (15, 0, 0)}
    shake = dict(dazed)
    shake["Player_Head"] = (-10, -15, 10)
    shake["Player_Hat"] = (-30, -25, 0)
    return blend_keys([(0, idle(0)), (3, dazed), (8, shake), (11, dazed), (15, idle(0))], f)


def death(f):
    slump = LEGS.stance(65, -115, Player_Spine1=(25, 0, 0), Player_Spine2=(10, 0, 0),
                        Player_Head=(-20, 0, 0), Player_Hat=(-30, 0, 0),
                        Player_LeftArm1=(60, 50, 0), Player_RightArm1=(60, -50, 0))
    # Falls onto its back: the hips turn back and carry the body down.
    down = {"@Player_Hips": (0, -30, -40), "Player_Hips": (70, 0, 0), "Player_Spine1": (0, 0, 0),
            "Player_Head": (-10, 0, 20), "Player_Hat": (-40, 0, 0), "Player_Cape": (-20, 0, 0),
            "Player_LeftArm1": (30, 80, 0), "Player_RightArm1": (20, -85, 0),
            "Player_LeftLeg1": (25, 0, -10), "Player_LeftLeg2": (-45, 0, 0),
            "Player_RightLeg1": (35, 0, 10), "Player_RightLeg2": (-60, 0, 0)}
    rest = {"@Player_Hips": (0, -34, -42), "Player_Hips": (86, 0, 0), "Player_Spine1": (2, 0, 0),
            "Player_Head": (-5, 0, 30), "Player_Hat": (-50, 0, 0), "Player_Cape": (-5, 0, 0),
            "Player_LeftArm1": (25, 85, 0), "Player_RightArm1": (15, -90, 0),
            "Player_LeftLeg1": (5, 0, -10), "Player_LeftLeg2": (-15, 0, 0),
            "Player_RightLeg1": (12, 0, 10), "Player_RightLeg2": (-35, 0, 0)}
    return blend_keys([(0, idle(0)), (8, slump), (20, down), (30, rest)], f)


def pick_up(f):
    hold = {"@Player_Hips": (0, 0, 1), "Player_Spine1": (8, 0, 0), "Player_Spine2": (6, 0, 0),
            "Player_Head": (-25, 0, 0), "Player_Hat": (-15, 0, 0), "Player_Cape": (-5, 0, 0),
            "Player_LeftArm1": (165, -15, 0), "Player_RightArm1": (165, 15, 0),
            "Player_LeftArm2": (15, 0, 0), "Player_RightArm2": (15, 0, 0)}
    kneel = LEGS.stance(70, -110, Player_Spine1=(-25, 0, 0), Player_Head=(15, 0, 0),
                        Player_LeftArm1=(60, 0, -10), Player_RightArm1=(60, 0, 10),
                        Player_LeftArm2=(30, 0, 0), Player_RightArm2=(30, 0, 0))
    return blend_keys([(0, idle(0)), (10, kneel), (20, hold), (38, hold), (45, idle(0))], f)


CLIPS = {
    "Idle": (60, True, idle),
    "Run": (16, True, run),
    "Jump": (10, False, jump),
    "Fall": (20, True, fall),
    "Land": (6, False, land),
    "HardLand": (15, False, hard_land),
    "Dash": (10, True, dash),
    "WallSlide": (20, True, wall_slide),
    "LedgeGrab": (12, False, ledge_grab),
    "Channel": (30, True, channel),
    "Cast": (10, False, cast),
    "Hit": (10, False, hit),
    "Bonk": (15, False, bonk),
    "Death": (30, False, death),
    "PickUp": (45, False, pick_up),
}
