"""Pose helpers that need no Blender: clips are functions from a frame to a
pose {bone: (pitch, roll, yaw) degrees, "@" + bone: (x, y, z) cm}, in the
character's axes (X right, Y forward, Z up)."""
import math


def smoothstep(t):
    return t * t * (3.0 - 2.0 * t)


def blend_keys(keys, frame, loop_frames=None):
    """The pose at frame between key poses [(frame, pose)], eased with
    smoothstep; channels missing from a key read as zero. With loop_frames
    the last key wraps to the first."""
    keys = sorted(keys, key=lambda k: k[0])
    if loop_frames is not None:
        keys = keys + [(keys[0][0] + loop_frames, keys[0][1])]
    if frame <= keys[0][0]:
        return dict(keys[0][1])
    for (f0, p0), (f1, p1) in zip(keys, keys[1:]):
        if f0 <= frame <= f1:
            t = smoothstep((frame - f0) / (f1 - f0)) if f1 > f0 else 1.0
            pose = {}
            for channel in sorted(set(p0) | set(p1)):
                a = p0.get(channel, (0.0, 0.0, 0.0))
                b = p1.get(channel, (0.0, 0.0, 0.0))
                pose[channel] = tuple(x + (y - x) * t for x, y in zip(a, b))
            return pose
    return dict(keys[-1][1])


def cycle(frame, frames, phase=0.0):
    """Sine of the clip's cycle at a frame, shifted by phase (in cycles)."""
    return math.sin(2.0 * math.pi * (frame / frames + phase))


class Legs:
    """A character's two legs: the hip, knee and foot bones of the left leg
    then the right, hanging from the hips bone, with the thigh and shin
    lengths (cm) that say how far bent legs lower the hips."""

    def __init__(self, hips, bones, thigh, shin):
        self.hips = hips
        self.bones = bones
        self.thigh = thigh
        self.shin = shin

    def set(self, pose, left_hip, left_knee, right_hip, right_knee, left_foot=0.0, right_foot=0.0):
        """Pitches each leg's hip, knee and foot in the pose."""
        for bone, pitch in zip(self.bones, (left_hip, left_knee, left_foot, right_hip, right_knee, right_foot)):
            pose[bone] = (pitch, 0, 0)

    def drop(self, hip, knee):
        """How far the hips sink so a leg bent so keeps its foot on the
        ground."""
        return self.thigh + self.shin - self.thigh * math.cos(math.radians(hip)) - \
            self.shin * math.cos(math.radians(hip + knee))

    def stance(self, hip, knee, **extra):
        """Both legs bent alike with the feet kept flat, the hips lowered so
        the feet stay on the ground; extra channels on top."""
        pose = {"@" + self.hips: (0, 0, -self.drop(hip, knee))}
        self.set(pose, hip, knee, hip, knee, -(hip + knee), -(hip + knee))
        pose.update(extra)
        return pose
