"""The effect tool refuses bad effect descriptions with one line naming the
file, the effect and the problem, and writes the particle-file modules."""
import json
import pathlib
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "Tools" / "EffectMaker"))
import MakeEffects as M  # noqa: E402

NAMES = {"texture": {"T_Default_C"}, "material": {"M_DefaultParticle"}}
GOOD = {"Name": "Puff", "Burst": 10, "Sphere": 5, "Life": [0.2, 0.4], "Size": [4, 8], "Speed": [10, 20]}


def build(effects):
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "Effects.json"
        path.write_text(json.dumps(effects), encoding="utf-8")
        try:
            return M.build_all(path, NAMES)
        except M.EffectError as error:
            return str(error).replace(str(path), "Effects.json")


class EffectMakerTests(unittest.TestCase):
    def test_bad_effects_are_refused_with_the_file_and_the_problem(self):
        cases = [
            ("name", {"Puff": [GOOD]}, "\"Puff\": particle-system names begin with \"P_\""),
            ("no emitters", {"P_Puff": []}, "\"P_Puff\" is not a list of emitters"),
            ("nothing born", {"P_Puff": [dict(GOOD, Burst=0)]}, "emitter 0: gives birth to nothing"),
            ("two shapes", {"P_Puff": [dict(GOOD, Box=[1, 1, 1])]}, "more than one of"),
            ("backwards range", {"P_Puff": [dict(GOOD, Life=[2, 1])]}, "\"Life\" must run from"),
            ("missing texture", {"P_Puff": [dict(GOOD, Texture="T_Smoke")]}, "names the texture \"T_Smoke\""),
            ("unknown key", {"P_Puff": [dict(GOOD, Colour=[1, 1, 1, 1])]}, "unknown key \"Colour\""),
            ("blend", {"P_Puff": [dict(GOOD, Blend="Multiply")]}, "\"Blend\" must be one of"),
        ]
        for what, effects, problem in cases:
            with self.subTest(what):
                message = build(effects)
                self.assertIsInstance(message, str)
                self.assertTrue(message.startswith("Effects.json: "), message)
                self.assertIn(problem, message)

    def test_an_emitter_becomes_its_settings_and_modules(self):
        files = build({"P_Puff": [dict(GOOD, Colors=[[1, 0, 0, 1], [0, 1, 0, 1], [0, 0, 1, 0]], Gravity=-100, Grow=[1, 2])]})
        emitter = json.loads(next(iter(files.values())))["Emitters"][0]
        self.assertEqual(emitter["Bursts"], [{"Time": 0.0, "Count": 10}])
        types = [m["Type"] for m in emitter["Modules"]]
        self.assertEqual(types, ["Sphere Spawn Module", "Lifetime Module", "Initial Size Module", "Initial Velocity Module",
                                 "Color Over Life Module", "Size Over Life Module", "Gravity Module"])
        colours = emitter["Modules"][4]["ColorCurve"]["Keys"]
        self.assertEqual([k["Time"] for k in colours], [0, 50000, 100000])
        self.assertEqual(colours[1]["Value"], {"x": 0.0, "y": 1.0, "z": 0.0, "w": 1.0})
        # The size curve replaces the birth size: growth factors times the
        # middle of the birth range (4 to 8).
        sizes = emitter["Modules"][5]["SizeCurve"]["Keys"]
        self.assertEqual([k["Value"]["x"] for k in sizes], [6.0, 12.0])
        self.assertEqual(emitter["Texture"], "T_Default_C")


if __name__ == "__main__":
    unittest.main()
