#!/usr/bin/env python3
"""Makes the game's videos with the ffmpeg tool from the recipes in
Videos.json, into Assets/Videos/<name>.mp4 (H.264, no sound).

    python3 Tools/VideoMaker/MakeVideos.py [--check]

Encoders differ between ffmpeg builds, so the check does not encode again:
Made.json records, for each video, a digest of the recipe it was made from
and of the file made. --check fails when a recipe changed since its video
was made, or a video is missing or differs from what was made. Recipes are
validated first: a problem stops the tool with one line naming the file and
the problem, and nothing is written.
"""
import hashlib
import json
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent.parent
FOLDER = ROOT / "Assets" / "Videos"
RECIPES = HERE / "Videos.json"
MADE = HERE / "Made.json"


class RecipeError(Exception):
    pass


def validate(source, recipes):
    def fail(problem):
        raise RecipeError(f"{source}: {problem}")

    if not isinstance(recipes, dict):
        fail("not a JSON object")
    checked = {}
    for name, recipe in recipes.items():
        if name == "Comment":
            continue
        if not name.replace("_", "").isalnum():
            fail(f"\"{name}\" is not a plain video name")
        if not isinstance(recipe, dict):
            fail(f"\"{name}\" is not an object")
        for key in recipe:
            if key not in ("Seconds", "Rate", "Size", "Background", "Filters"):
                fail(f"\"{name}\": unknown key \"{key}\"")
        seconds, rate, size = recipe.get("Seconds"), recipe.get("Rate"), recipe.get("Size")
        if not isinstance(seconds, (int, float)) or isinstance(seconds, bool) or not 0 < seconds <= 30:
            fail(f"\"{name}\": \"Seconds\" must be a number above 0 and at most 30")
        if not isinstance(rate, int) or isinstance(rate, bool) or not 1 <= rate <= 60:
            fail(f"\"{name}\": \"Rate\" must be a whole number from 1 to 60")
        if (not isinstance(size, list) or len(size) != 2 or not all(isinstance(v, int) and not isinstance(v, bool) and 16 <= v <= 1920 and v % 2 == 0 for v in size)):
            fail(f"\"{name}\": \"Size\" must be two even whole numbers from 16 to 1920")
        background = recipe.get("Background")
        if not isinstance(background, str) or not background.startswith("0x") or len(background) != 8:
            fail(f"\"{name}\": \"Background\" must be a colour 0xRRGGBB")
        filters = recipe.get("Filters", [])
        if not isinstance(filters, list) or not all(isinstance(f, str) and f for f in filters):
            fail(f"\"{name}\": \"Filters\" is not a list of filters")
        for f in filters:
            # Filters stay inside the one chain: no extra inputs, outputs or
            # files (movie=, amovie=) reach into the graph.
            if any(c in f for c in ";[]") or f.split("=", 1)[0] in ("movie", "amovie"):
                fail(f"\"{name}\": filter \"{f}\" reaches outside the chain")
        checked[name] = recipe
    if not checked:
        fail("no videos")
    return checked


def digest(data):
    return hashlib.sha256(data).hexdigest()


def recipe_digest(recipe):
    return digest(json.dumps(recipe, sort_keys=True).encode("utf-8"))


def encode(name, recipe, target):
    w, h = recipe["Size"]
    source = f"color=c={recipe['Background']}:s={w}x{h}:r={recipe['Rate']}:d={recipe['Seconds']}"
    chain = ",".join([source] + recipe["Filters"] + ["format=yuv420p"])
    command = ["ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", chain,
               "-c:v", "libx264", "-preset", "veryslow", "-crf", "28", "-threads", "1", "-an",
               "-movflags", "+faststart", "-fflags", "+bitexact", "-flags:v", "+bitexact", "-map_metadata", "-1", str(target)]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0 or not target.is_file():
        raise RecipeError(f"{RECIPES.relative_to(ROOT)}: \"{name}\" did not encode: {result.stderr.strip().splitlines()[-1] if result.stderr.strip() else 'no output'}")


def load(path):
    try:
        return json.loads(path.read_text(encoding="utf-8"))
    except (OSError, json.JSONDecodeError) as error:
        raise RecipeError(f"{path.relative_to(ROOT)}: cannot be read as JSON ({error})")


def main():
    check = "--check" in sys.argv[1:]
    try:
        recipes = validate(RECIPES.relative_to(ROOT), load(RECIPES))
        made = load(MADE) if MADE.is_file() else {}
        problems = []
        for name, recipe in recipes.items():
            target = FOLDER / f"{name}.mp4"
            record = made.get(name, {})
            current = target.is_file() and record.get("Video") == digest(target.read_bytes())
            if record.get("Recipe") == recipe_digest(recipe) and current:
                continue
            if check:
                problems.append(f"{target.relative_to(ROOT)} was not made from its recipe in {RECIPES.relative_to(ROOT)}; run Tools/VideoMaker/MakeVideos.py")
                continue
            FOLDER.mkdir(parents=True, exist_ok=True)
            temporary = target.with_name(f"{name}.tmp.mp4")
            encode(name, recipe, temporary)
            temporary.replace(target)
            made[name] = {"Recipe": recipe_digest(recipe), "Video": digest(target.read_bytes())}
            print(f"wrote {target.relative_to(ROOT)}")
        extra = [p for p in FOLDER.glob("*") if p.stem not in recipes] if FOLDER.is_dir() else []
        problems += [f"{p.relative_to(ROOT)} is made by no recipe" for p in extra]
        if not check:
            made = {k: v for k, v in made.items() if k in recipes}
            MADE.write_text(json.dumps(made, indent=4, sort_keys=True) + "\n", encoding="utf-8")
    except RecipeError as error:
        print(error)
        return 1
    for problem in problems:
        print(problem)
    return 1 if problems and check else 0


if __name__ == "__main__":
    sys.exit(main())
