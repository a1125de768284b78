"""The knight enemy: an empty suit of plate armour with glowing eyes behind
its visor, a sword in the right hand and a round shield on the left arm;
190 cm to the top of the helmet (about 203 cm to the top of the plume),
feet on the origin, facing Blender's +Y (the engine's +Z). Rigidly skinned
parts on 20 bones. The head bone points forward, so "head_socket" looks where
the knight looks; the eight smoke sockets hang on the shoulders, upper arms'
forearms, thighs and shins."""
import math

from Poses import Legs, blend_keys, cycle

NAME = "LivingArmor"
ROOT = "Root"
MATERIAL = "M_LivingArmor"

BONES = [
    ("Root", None, (0, 0, 0), (0, 15, 0)),
    ("Pelvis", "Root", (0, 0, 100), (0, 0, 114)),
    ("Spine", "Pelvis", (0, 0, 114), (0, 0, 130)),
    ("Chest", "Spine", (0, 0, 130), (0, 0, 152)),
    ("Neck", "Chest", (0, 0, 152), (0, 0, 160)),
    ("Head", "Neck", (0, 0, 160), (0, 20, 160)),
]
for side, sign in (("l", -1), ("r", 1)):
    BONES += [
        (f"{side}_shoulder", "Chest", (sign * 5, 0, 150), (sign * 22, 0, 150)),
        (f"{side}_upArm", f"{side}_shoulder", (sign * 25, 0, 147), (sign * 28, 0, 120)),
        (f"{side}_foreArm", f"{side}_upArm", (sign * 28, 0, 120), (sign * 29, 4, 94)),
        (f"{side}_hand", f"{side}_foreArm", (sign * 29, 4, 94), (sign * 29, 6, 84)),
        (f"{side}_upLeg", "Pelvis", (sign * 12, 0, 100), (sign * 12, 0, 56)),
        (f"{side}_Leg", f"{side}_upLeg", (sign * 12, 0, 56), (sign * 12, 0, 12)),
        (f"{side}_foot", f"{side}_Leg", (sign * 12, 0, 12), (sign * 12, 16, 3)),
    ]

# The sockets the enemy code reads, each on a bone of its own.
SOCKETS = [("head_socket", "Head")]
for side in ("r", "l"):
    SOCKETS += [(f"{side}_foreArm_socket", f"{side}_foreArm"), (f"{side}_Leg_socket", f"{side}_Leg"),
                (f"{side}_shoulder_socket", f"{side}_shoulder"), (f"{side}_upLeg_socket", f"{side}_upLeg")]


def build_mesh(builder):
    # Blender only: the clip tables below are read without it.
    from mathutils import Matrix

    import ModelKit as K

    cell = K.atlas_cells("T_LivingArmor")
    on = K.on
    T = K.translate
    R = K.rotate
    m = MATERIAL
    # Helmet with its visor slit, eyes and plume.
    K.cylinder(builder, T(0, 0, 159), 10, 10, 8, 12, cell("darksteel"), m, on("Neck"))
    K.cylinder(builder, T(0, 1, 164), 14.5, 14, 20, 14, cell("steel"), m, on("Head"), cap_top=False)
    K.sphere(builder, T(0, 1, 184), (14, 14, 8), 14, 6, cell("steel"), m, on("Head"))
    K.box(builder, T(0, 13.6, 175), (19, 3, 3.2), cell("visor"), m, on("Head"))
    K.box(builder, T(0, 14.8, 168), (2.5, 2.5, 10), cell("visor"), m, on("Head"))
    for x in (-4.8, 4.8):
        K.sphere(builder, T(x, 15.2, 175), (2.0, 1.0, 1.3), 8, 4, cell("eyes"), m, on("Head"))
    K.cylinder(builder, T(0, 1, 183), 14.6, 14.6, 2.5, 14, cell("gold"), m, on("Head"))
    K.box(builder, T(0, -6, 196), (3.5, 26, 12), cell("plume"), m, on("Head"), bevel_top=0.6)
    # Torso: breastplate, belly plates, faulds and the tabard.
    K.box(builder, T(0, 0, 141), (44, 30, 24), cell("steel"), m, on("Chest"), bevel_bottom=0.86, bevel_top=0.9)
    K.box(builder, T(0, 13.5, 146), (6, 4, 14), cell("gold"), m, on("Chest"))
    K.box(builder, T(0, 0, 122), (34, 24, 17), cell("darksteel"), m, on("Spine"), bevel_top=1.1)
    K.cylinder(builder, T(0, 0, 111), 19, 19, 4, 16, cell("gold"), m, on("Pelvis"))
    K.box(builder, T(0, 0, 100), (38, 27, 22), cell("steel"), m, on("Pelvis"), bevel_bottom=1.15, bevel_top=0.95)
    K.box(builder, T(0, 14.5, 88), (22, 2, 40), cell("tabard"), m, on("Pelvis"), bevel_bottom=1.1)
    K.box(builder, T(0, -14.5, 92), (22, 2, 30), cell("tabard"), m, on("Pelvis"), bevel_bottom=1.1)
    # Arms.
    for side, sign in (("l", -1), ("r", 1)):
        K.sphere(builder, T(sign * 25, 0, 150), (15, 15, 11), 12, 6, cell("steel"), m, on(f"{side}_shoulder"))
        K.cylinder(builder, T(sign * 25, 0, 141), 15.4, 13, 3, 12, cell("gold"), m, on(f"{side}_shoulder"))
        upper = Matrix.Translation((sign * 25, 0, 147)) @ R(180 + sign * 6, 'Y')
        K.cylinder(builder, upper, 7.0, 6.5, 28, 10, cell("darksteel"), m, on(f"{side}_upArm"), cap_bottom=False)
        K.sphere(builder, T(sign * 28, 0, 120), (8.5, 8.5, 8.5), 10, 6, cell("steel"), m, on(f"{side}_foreArm"))
        lower = Matrix.Translation((sign * 28, 0, 120)) @ R(180 + sign * 2, 'Y') @ R(-9, 'X')
        K.cylinder(builder, lower, 7.5, 9.0, 24, 10, cell("steel"), m, on(f"{side}_foreArm"))
        K.box(builder, T(sign * 29, 5.5, 88), (10, 11, 13), cell("steel"), m, on(f"{side}_hand"), bevel_bottom=0.8)
    # The shield, round, on the outside of the left forearm.
    shield = Matrix.Translation((-40, 3, 108)) @ R(90, 'Z')
    outline = [(math.cos(a) * 24, math.sin(a) * 24) for a in [2 * math.pi * i / 12 for i in range(12)]]
    K.prism(builder, shield, outline, 3.0, cell("tabard"), m, on("l_foreArm"))
    K.cylinder(builder, Matrix.Translation((-41.7, 3, 108)) @ R(-90, 'Y'), 6, 4, 3, 10, cell("gold"), m, on("l_foreArm"))
    # The sword in the right hand, the wrist cocked so the blade points
    # forward and a little down while the arm hangs.
    grip = Matrix.Translation((29, 7, 87)) @ R(-110, 'X')
    K.cylinder(builder, grip @ T(0, 0, -8), 1.8, 1.8, 16, 8, cell("leather"), m, on("r_hand"))
    K.sphere(builder, grip @ T(0, 0, -9.5), (2.8, 2.8, 2.8), 8, 5, cell("gold"), m, on("r_hand"))
    K.box(builder, grip @ T(0, 0, 9.5), (26, 3.2, 3.2), cell("gold"), m, on("r_hand"))
    K.box(builder, grip @ T(0, 0, 46), (6, 1.6, 70), cell("blade"), m, on("r_hand"))
    K.box(builder, grip @ T(0, 0, 87), (6, 1.6, 12), cell("blade"), m, on("r_hand"), bevel_top=0.08)
    # Legs.
    for side, sign in (("l", -1), ("r", 1)):
        K.cylinder(builder, T(sign * 12, 0, 56), 8.5, 10.5, 42, 10, cell("steel"), m, on(f"{side}_upLeg"))
        K.sphere(builder, T(sign * 12, 1.5, 56), (9.5, 9.5, 9.5), 10, 6, cell("steel"), m, on(f"{side}_Leg"))
        K.cylinder(builder, T(sign * 12, 0, 10), 7.5, 9.0, 44, 10, cell("steel"), m, on(f"{side}_Leg"))
        K.box(builder, T(sign * 12, 6, 5), (15, 26, 10), cell("steel"), m, on(f"{side}_foot"), bevel_top=0.75)


# Thigh and shin 44 cm each.
LEGS = Legs("Pelvis", ("l_upLeg", "l_Leg", "l_foot", "r_upLeg", "r_Leg", "r_foot"), 44.0, 44.0)


def _guard(pose):
    """Sword raised before the body, shield forward."""
    pose.update({"r_upArm": (35, -10, 0), "r_foreArm": (60, 0, 0), "r_hand": (-35, 0, 0),
                 "l_upArm": (30, 15, 0), "l_foreArm": (70, 0, -20)})
    return pose


def idle(f):
    n = 60
    breath = cycle(f, n)
    pose = {"@Pelvis": (0, 0, -1 + breath), "Spine": (breath, 0, 0), "Chest": (1.5 * breath, 0, 0),
            "Head": (-2 * cycle(f, n, 0.2), 0, 4 * cycle(f, n, 0.1)),
            "r_upArm": (10, -8, 0), "r_foreArm": (15 + 2 * breath, 0, 0), "r_hand": (-30, 0, 0),
            "l_upArm": (5, 10, 0), "l_foreArm": (25, 0, -10)}
    LEGS.set(pose, 0, 0, 0, 0)
    return pose


def patrol(f):
    n = 32
    s = cycle(f, n)
    c = cycle(f, n, 0.25)
    pose = {"@Pelvis": (0, 0, -2 + 2 * abs(s)), "Pelvis": (0, 4 * s, 6 * s), "Spine": (-3, 0, -4 * s),
            "Chest": (-2, -3 * s, -4 * s), "Head": (4, 0, 3 * s),
            "r_upArm": (10 - 10 * s, -8, 0), "r_foreArm": (20, 0, 0), "r_hand": (0, 0, 0),
            "l_upArm": (5 + 15 * s, 10, 0), "l_foreArm": (30, 0, -10)}
    LEGS.set(pose, 28 * s, -10 - 40 * max(0.0, c), -28 * s, -10 - 40 * max(0.0, -c), -10 * s, 10 * s)
    return pose


def alert(f):
    startle = {"@Pelvis": (0, -3, 2), "Spine": (8, 0, 0), "Chest": (6, 0, 0), "Head": (-12, 0, 0),
               "r_upArm": (20, -30, 0), "r_foreArm": (30, 0, 0), "l_upArm": (15, 30, 0), "l_foreArm": (40, 0, 0)}
    ready = _guard(LEGS.stance(25, -45, Spine=(-8, 0, 0), Chest=(-4, 0, 0), Head=(8, 0, 0)))
    ready["l_upLeg"] = (35, 0, 0)
    ready["r_upLeg"] = (10, 0, 0)
    return blend_keys([(0, idle(0)), (5, startle), (12, ready), (24, ready)], f)


def chase(f):
    n = 20
    s = cycle(f, n)
    c = cycle(f, n, 0.25)
    left_hip, left_knee = 45 * s, -20 - 60 * max(0.0, c)
    right_hip, right_knee = -45 * s, -20 - 60 * max(0.0, -c)
    # The pelvis rides on the lower leg, with a short flight between steps.
    drop = min(LEGS.drop(left_hip, left_knee), LEGS.drop(right_hip, right_knee))
    pose = _guard({"@Pelvis": (0, 0, -drop + 4 * abs(s)), "Pelvis": (0, 0, 8 * s), "Spine": (-14, 0, -6 * s),
                   "Chest": (-6, 0, -6 * s), "Head": (14, 0, 4 * s)})
    pose["l_upArm"] = (30 + 15 * s, 15, 0)
    LEGS.set(pose, left_hip, left_knee, right_hip, right_knee, -(left_hip + left_knee), -(right_hip + right_knee))
    return pose


def attack(f):
    ready = _guard(LEGS.stance(25, -45, Spine=(-8, 0, 0), Chest=(-4, 0, 0), Head=(8, 0, 0)))
    windup = dict(ready)
    windup.update({"Spine": (6, 0, 20), "Chest": (8, 0, 15), "Head": (-4, 0, -20),
                   "r_upArm": (175, -15, 0), "r_foreArm": (50, 0, 0), "r_hand": (45, 0, 0)})
    strike = dict(ready)
    strike.update({"@Pelvis": (0, 8, -LEGS.drop(40, -60)), "Spine": (-25, 0, -15), "Chest": (-15, 0, -10),
                   "Head": (20, 0, 10), "r_upArm": (60, 0, 0), "r_foreArm": (5, 0, 0), "r_hand": (-50, 0, 0),
                   "l_upLeg": (55, 0, 0), "l_Leg": (-70, 0, 0), "l_foot": (15, 0, 0),
                   "r_upLeg": (-10, 0, 0), "r_Leg": (-30, 0, 0), "r_foot": (40, 0, 0)})
    # The blow lands at 0.2 s, when the enemy tree deals its damage.
    return blend_keys([(0, ready), (4, windup), (7, strike), (16, strike), (30, ready)], f)


def hit(f):
    recoil = {"@Pelvis": (0, -8, -4), "Spine": (18, 0, 8), "Chest": (12, 0, 6), "Head": (-20, 10, 0),
              "r_upArm": (50, -40, 0), "r_foreArm": (40, 0, 0), "l_upArm": (40, 45, 0), "l_foreArm": (50, 0, 0),
              "l_upLeg": (25, 0, 0), "l_Leg": (-35, 0, 0), "l_foot": (10, 0, 0), "r_upLeg": (-10, 0, 0)}
    return blend_keys([(0, idle(0)), (3, recoil), (8, recoil), (18, idle(0))], f)


def fall(f):
    n = 20
    s = cycle(f, n)
    pose = {"Spine": (8, 0, 0), "Head": (-12, 0, 5 * s),
            "r_upArm": (40 + 15 * s, -60, 0), "r_foreArm": (30, 0, 0),
            "l_upArm": (40 - 15 * s, 60, 0), "l_foreArm": (30, 0, 0)}
    LEGS.set(pose, 20 + 12 * s, -35, 5 - 12 * s, -20, 10, 10)
    return pose


def search(f):
    n = 60
    look = cycle(f, n)
    pose = {"@Pelvis": (0, 0, -1), "Spine": (0, 0, 12 * look), "Chest": (-3, 0, 10 * look),
            "Head": (3, 0, 35 * look),
            "r_upArm": (20, -10, 0), "r_foreArm": (35, 0, 0), "r_hand": (-20, 0, 0),
            "l_upArm": (15, 12, 0), "l_foreArm": (45, 0, -15)}
    LEGS.set(pose, 5, -8, 0, -3, 3, 3)
    return pose


CLIPS = {
    "Idle": (60, True, idle),
    "Patrol": (32, True, patrol),
    "Alert": (24, False, alert),
    "Chase": (20, True, chase),
    "Attack": (30, False, attack),
    "Hit": (18, False, hit),
    "Fall": (20, True, fall),
    "Search": (60, True, search),
}
