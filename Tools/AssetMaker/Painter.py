"""Procedural pictures for the game's textures, in plain Python: tileable
value noise, a few surface patterns (flagstones, bricks, planks, metal plates,
grass, dirt, hexagons, swirls) and atlas cells, each giving per pixel a
colour, a height (for the normal map), a roughness, a metalness, an opacity
and a glow. Everything is deterministic: the same source gives the same
bytes on every machine."""
import math


def _hash(x, y, seed):
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFFFF) / float(0x1000000)


def _smooth(t):
    return t * t * (3.0 - 2.0 * t)


class Noise:
    """Tileable fractal value noise over [0, 1) x [0, 1)."""

    def __init__(self, seed, cells, octaves=4):
        self.layers = []
        for octave in range(octaves):
            period = cells << octave
            table = [[_hash(x, y, seed + octave * 101) for x in range(period)] for y in range(period)]
            self.layers.append((period, table, 0.5 ** octave))
        self.total = sum(weight for _, _, weight in self.layers)

    def __call__(self, u, v):
        value = 0.0
        for period, table, weight in self.layers:
            x, y = u * period, v * period
            x0, y0 = int(math.floor(x)), int(math.floor(y))
            fx, fy = _smooth(x - x0), _smooth(y - y0)
            x0 %= period
            y0 %= period
            x1, y1 = (x0 + 1) % period, (y0 + 1) % period
            top = table[y0][x0] + (table[y0][x1] - table[y0][x0]) * fx
            bottom = table[y1][x0] + (table[y1][x1] - table[y1][x0]) * fx
            value += (top + (bottom - top) * fy) * weight
        return value / self.total


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def clamp(x, lo=0.0, hi=1.0):
    return lo if x < lo else hi if x > hi else x


class Sample:
    __slots__ = ("color", "height", "rough", "metal", "alpha", "glow")

    def __init__(self, color, height=0.5, rough=0.8, metal=0.0, alpha=1.0, glow=(0.0, 0.0, 0.0)):
        self.color, self.height, self.rough, self.metal, self.alpha, self.glow = color, height, rough, metal, alpha, glow


def _jitter(color, amount, t):
    return tuple(clamp(c * (1.0 + amount * (t - 0.5) * 2.0)) for c in color)


# Each pattern takes its recipe (a dict from the source file) and returns a
# function (u, v) -> Sample over the unit square, v downward.

def plain(recipe):
    color = tuple(recipe["Color"])
    noise = Noise(recipe.get("Seed", 1), 4)
    grain = recipe.get("Grain", 0.08)

    def paint(u, v):
        n = noise(u, v)
        return Sample(_jitter(color, grain, n), 0.5 + 0.1 * (n - 0.5), recipe.get("Roughness", 0.8),
                      recipe.get("Metalness", 0.0), recipe.get("Alpha", 1.0), tuple(recipe.get("Glow", (0, 0, 0))))
    return paint


def fabric(recipe):
    """Cloth: a fine weave over soft noise."""
    base = plain(recipe)
    threads = recipe.get("Threads", 24)

    def paint(u, v):
        s = base(u, v)
        weave = 0.5 + 0.25 * (math.sin(u * threads * 2 * math.pi) * math.sin(v * threads * 2 * math.pi))
        s.color = _jitter(s.color, 0.12, weave)
        s.height = 0.45 + 0.1 * weave
        return s
    return paint


def brushed(recipe):
    """Metal with fine streaks along u and a darker rim at the cell's edge."""
    color = tuple(recipe["Color"])
    streaks = Noise(recipe.get("Seed", 3), 2, 3)

    def paint(u, v):
        n = streaks(u * 0.05, v)
        edge = min(u, v, 1 - u, 1 - v)
        rim = clamp(edge * 12.0)
        c = _jitter(color, 0.12, n)
        c = mix(tuple(x * 0.6 for x in c), c, rim)
        return Sample(c, 0.4 + 0.2 * rim, recipe.get("Roughness", 0.35) + 0.1 * n, recipe.get("Metalness", 1.0))
    return paint


def stars(recipe):
    """Night-blue cloth sprinkled with small golden stars."""
    base = fabric(recipe)
    star = tuple(recipe.get("Star", (0.95, 0.8, 0.3)))

    def paint(u, v):
        s = base(u, v)
        gu, gv = u * 6, v * 6
        cu, cv = int(gu), int(gv)
        ox, oy = _hash(cu, cv, 7), _hash(cu, cv, 9)
        d = math.hypot(gu - cu - 0.2 - 0.6 * ox, gv - cv - 0.2 - 0.6 * oy)
        if d < 0.12:
            s.color = star
            s.metal = 0.6
            s.rough = 0.3
            s.height = 0.6
        return s
    return paint


def tiles(recipe):
    """Square flagstones with grout between them."""
    count = recipe.get("Count", 2)
    color = tuple(recipe["Color"])
    grout = tuple(recipe.get("Grout", (0.25, 0.24, 0.22)))
    noise = Noise(recipe.get("Seed", 5), 8)

    def paint(u, v):
        x, y = u * count, v * count
        cx, cy = int(x), int(y)
        fx, fy = x - cx, y - cy
        edge = min(fx, fy, 1 - fx, 1 - fy)
        n = noise(u, v)
        tone = _hash(cx % count, cy % count, 11)
        stone = _jitter(mix(color, tuple(c * 0.8 for c in color), tone), 0.25, n)
        if edge < 0.035:
            return Sample(_jitter(grout, 0.2, n), 0.1, 0.95)
        bevel = clamp(edge / 0.08)
        return Sample(stone, 0.5 + 0.4 * bevel + 0.1 * (n - 0.5), 0.75 + 0.15 * n)
    return paint


def bricks(recipe):
    rows = recipe.get("Rows", 4)
    columns = recipe.get("Columns", 2)
    color = tuple(recipe["Color"])
    mortar = tuple(recipe.get("Mortar", (0.55, 0.52, 0.47)))
    noise = Noise(recipe.get("Seed", 6), 8)

    def paint(u, v):
        y = v * rows
        row = int(y)
        x = u * columns + (0.5 if row % 2 else 0.0)
        col = int(x)
        fx, fy = x - col, y - row
        n = noise(u, v)
        if fy < 0.06 or fx < 0.03:
            return Sample(_jitter(mortar, 0.15, n), 0.15, 0.95)
        tone = _hash(col % columns, row % rows, 13)
        brick = _jitter(mix(color, tuple(c * 0.75 for c in color), tone), 0.2, n)
        edge = min(fy - 0.06, fx - 0.03, 1 - fy, 1 - fx)
        return Sample(brick, 0.55 + 0.35 * clamp(edge / 0.06) + 0.1 * (n - 0.5), 0.85)
    return paint


def planks(recipe):
    count = recipe.get("Count", 4)
    color = tuple(recipe["Color"])
    grain = Noise(recipe.get("Seed", 7), 4, 3)

    def paint(u, v):
        x = u * count
        plank = int(x)
        fx = x - plank
        n = grain(u * 4.0 % 1.0, (v * 0.25 + _hash(plank, 0, 17)) % 1.0)
        lines = 0.5 + 0.5 * math.sin((fx * 3.0 + n * 6.0) * math.pi)
        tone = _hash(plank % count, 1, 19)
        c = mix(color, tuple(x * 0.7 for x in color), 0.4 * tone + 0.3 * lines)
        if fx < 0.04 or fx > 0.96:
            return Sample(tuple(x * 0.35 for x in color), 0.1, 0.9)
        return Sample(c, 0.55 + 0.1 * lines, 0.7 + 0.1 * n)
    return paint


def plates(recipe):
    """Riveted metal plates."""
    count = recipe.get("Count", 2)
    color = tuple(recipe["Color"])
    noise = Noise(recipe.get("Seed", 8), 8)

    def paint(u, v):
        x, y = u * count, v * count
        fx, fy = x - int(x), y - int(y)
        n = noise(u, v)
        c = _jitter(color, 0.2, n)
        edge = min(fx, fy, 1 - fx, 1 - fy)
        if edge < 0.02:
            return Sample(tuple(k * 0.4 for k in color), 0.1, 0.6, 0.9)
        for rx in (0.08, 0.92):
            for ry in (0.08, 0.92):
                if math.hypot(fx - rx, fy - ry) < 0.035:
                    return Sample(_jitter(color, 0.1, 0.8), 0.9, 0.3, 1.0)
        return Sample(c, 0.5 + 0.05 * n, 0.35 + 0.25 * n, 0.9)
    return paint


def grass(recipe):
    color = tuple(recipe["Color"])
    coarse = Noise(recipe.get("Seed", 9), 4)
    fine = Noise(recipe.get("Seed", 9) + 50, 32, 2)

    def paint(u, v):
        a, b = coarse(u, v), fine(u, v)
        c = mix(tuple(k * 0.65 for k in color), _jitter(color, 0.2, a), b)
        return Sample(c, 0.3 + 0.5 * b, 0.9)
    return paint


def dirt(recipe):
    color = tuple(recipe["Color"])
    noise = Noise(recipe.get("Seed", 10), 6)
    pebbles = Noise(recipe.get("Seed", 10) + 3, 16, 1)

    def paint(u, v):
        n, p = noise(u, v), pebbles(u, v)
        c = _jitter(color, 0.3, n)
        if p > 0.78:
            return Sample(mix(c, (0.55, 0.52, 0.48), 0.6), 0.5 + (p - 0.78) * 2.0, 0.8)
        return Sample(c, 0.35 + 0.2 * n, 0.95)
    return paint


def hexagons(recipe):
    """A see-through pane of glowing hexagons."""
    color = tuple(recipe["Color"])
    count = recipe.get("Count", 6)

    rows = 2 * max(1, round(count / math.sqrt(3)))  # even, so the pattern tiles

    def paint(u, v):
        x, y = u * count, v * rows
        # Distance to the nearest hexagon centre on a staggered grid.
        best = 9.0
        for cy in (math.floor(y), math.floor(y) + 1):
            for cx in (math.floor(x), math.floor(x) + 1):
                ox = cx + (0.5 if cy % 2 else 0.0)
                d = max(abs(x - ox), (abs(x - ox) + abs(y - cy) * math.sqrt(3)) / 2)
                best = min(best, d)
        rim = clamp((best - 0.38) / 0.12)
        return Sample(mix(tuple(k * 0.5 for k in color), color, rim), 0.5, 0.2, 0.0, 0.25 + 0.6 * rim,
                      tuple(k * rim for k in color))
    return paint


def swirl(recipe):
    color = tuple(recipe["Color"])
    second = tuple(recipe.get("Second", (0.2, 0.05, 0.4)))

    def paint(u, v):
        dx, dy = u - 0.5, v - 0.5
        r = math.hypot(dx, dy)
        a = math.atan2(dy, dx)
        t = 0.5 + 0.5 * math.sin(a * 3 + r * 18)
        c = mix(second, color, t * clamp(1.2 - r * 1.6))
        return Sample(c, 0.5, 0.3, 0.0, 1.0, c)
    return paint


def particle(recipe):
    """A particle's shape: the colour everywhere, opaque out to "Core" of the
    radius, fading to nothing at "Edge" (both as fractions of the half
    width) with the power "Falloff"; "Noise" breaks the fade into puffs."""
    color = tuple(recipe["Color"])
    core, edge = recipe.get("Core", 0.0), recipe.get("Edge", 1.0)
    falloff, breakup = recipe.get("Falloff", 2.0), recipe.get("Noise", 0.0)
    noise = Noise(recipe.get("Seed", 5), recipe.get("Cells", 4))

    def paint(u, v):
        r = math.hypot(u - 0.5, v - 0.5) * 2.0
        t = clamp((r - core) / (edge - core))
        alpha = (1.0 - _smooth(t)) ** falloff
        if breakup:
            alpha *= clamp(1.0 - breakup + 2.0 * breakup * noise(u, v))
        return Sample(color, 0.5, 1.0, 0.0, alpha)
    return paint


PATTERNS = {"particle": particle, "plain": plain, "fabric": fabric, "brushed": brushed, "stars": stars, "tiles": tiles, "bricks": bricks,
            "planks": planks, "plates": plates, "grass": grass, "dirt": dirt, "hexagons": hexagons, "swirl": swirl}
