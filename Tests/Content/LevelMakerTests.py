"""The level tool refuses bad descriptions with one line naming the source
and the problem, and writes its axes and navigation mesh as the engine reads
them."""
import copy
import pathlib
import sys
import unittest

sys.dont_write_bytecode = True

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "Tools" / "LevelMaker"))
import MakeLevels as M  # noqa: E402

KIT = {"Ground": {"Mesh": "SM_Ground", "Materials": ["M_Grass"], "Size": [400, 100, 400], "Origin": "Top", "Stretch": True, "Walkable": True},
       "Wall": {"Mesh": None}, "Exit": {"Mesh": None}, "Player": {"Mesh": None}, "Knight": {"Mesh": None, "AnimationSet": "SE_Knight"},
       "Switch": {"Mesh": None, "Box": [120, 30, 120]}, "Gate": {"Mesh": None}, "Scroll": {"Mesh": None}, "Spring": {"Mesh": None, "Box": [100, 36, 100]}}
ASSETS = {"mesh": {"SM_Ground"}, "material": {"M_Grass"}, "game settings": {"Knight_GameSettings"},
          "texture": {"T_CM_Default"}, "sound event": {"event:/PlatformMove", "event:/PlatformReturn"},
          "particle system": {"P_Dust"}, "animations": {"SE_Knight": {"Idle"}}}
GOOD = {"Level": "L_Test_Level", "Start": {"At": [0, 100, 0]},
        "Blocks": [{"Name": "Ground", "Kit": "Ground", "At": [0, -50, 0], "Size": [800, 100, 400]}],
        "Exit": {"At": [0, 100, 300]}}


def build(description, assets=ASSETS):
    level = M.Level("Levels/L_Test.json", description, KIT, assets)
    document = level.build()
    level.check_targets()
    return level, document


def changed(**changes):
    description = copy.deepcopy(GOOD)
    for key, value in changes.items():
        if value is None:
            description.pop(key)
        else:
            description[key] = value
    return description


class LevelMakerTests(unittest.TestCase):
    def test_bad_descriptions_are_refused_with_the_file_and_the_problem(self):
        cases = [
            ("level name", changed(Level="L_Test"), "does not end with \"_Level\""),
            ("no start", changed(Start=None), "\"Start\" is missing"),
            ("no exit", changed(Exit=None), "\"Exit\" is missing"),
            ("short vector", changed(Blocks=[{"Kit": "Ground", "At": [0, 0], "Size": [1, 1, 1]}]), "block 0 \"At\" is not a list of 3 numbers"),
            ("flat block", changed(Blocks=[{"Kit": "Ground", "At": [0, 0, 0], "Size": [1, 0, 1]}]), "every side of \"Size\""),
            ("unknown kit", changed(Blocks=[{"Kit": "Lava", "At": [0, 0, 0], "Size": [1, 1, 1]}]), "the kit has no piece \"Lava\""),
            ("unknown key", changed(Exit={"At": [0, 0, 0], "Colour": 1}), "unknown key \"Colour\""),
            ("twice named", changed(Blocks=GOOD["Blocks"] * 2), "a second actor named \"Ground\""),
            ("missing settings", changed(Knights=[{"At": [50, 100, -100], "Patrol": [[100, 0, -100], [-100, 0, 100]], "Settings": "Nobody_GameSettings"}]),
             "names the game settings \"Nobody_GameSettings\", which is not in the asset folder"),
            ("short patrol", changed(Knights=[{"At": [50, 100, -100], "Patrol": [[100, 0, -100]], "Settings": "Knight_GameSettings"}]), "at least two points"),
            # The ground's tops are cut along the diagonal z = x / 2; the
            # knights' queries find no triangle on an edge, nor off the mesh.
            ("patrol on an edge", changed(Knights=[{"At": [50, 100, -100], "Patrol": [[100, 0, 50], [-100, 0, 100]], "Settings": "Knight_GameSettings"}]),
             "patrol point 0 (100, 0, 50) is on no navigation triangle"),
            ("start off the mesh", changed(Knights=[{"At": [900, 100, 0], "Patrol": [[100, 0, -100], [-100, 0, 100]], "Settings": "Knight_GameSettings"}]),
             "knight 0 start (900, 100, 0) is on no navigation triangle"),
            ("lost target", changed(Switches=[{"At": [0, 0, 0], "Targets": ["BP_Gate_09"]}]), "targets \"BP_Gate_09\", which is no actor"),
            ("scroll without track", changed(Scrolls=[{"At": [0, 0, 0]}]), "needs a \"CameraTrack\""),
            ("unknown animation", changed(Statues=[{"At": [0, 0, 0], "Kit": "Knight", "Animation": "Dance"}]), "\"Dance\" is no animation of the kit piece \"Knight\""),
            ("missing effect", changed(Particles=[{"At": [0, 0, 0], "Effects": ["P_Gone"]}]), "names the particle system \"P_Gone\""),
            ("bool as number", changed(Springs=[{"At": [0, 0, 0], "Force": True}]), "\"Force\" is not a number"),
        ]
        for what, description, problem in cases:
            with self.subTest(what):
                with self.assertRaises(M.DescriptionError) as caught:
                    build(description)
                message = str(caught.exception)
                self.assertTrue(message.startswith("Levels/L_Test.json: "), message)
                self.assertIn(problem, message)
                self.assertNotIn("\n", message)

    def test_a_missing_mesh_fails_the_level(self):
        assets = copy.deepcopy(ASSETS)
        assets["mesh"].clear()
        with self.assertRaises(M.DescriptionError) as caught:
            build(GOOD, assets)
        self.assertIn("names the mesh \"SM_Ground\", which is not in the asset folder", str(caught.exception))

    def test_positions_sizes_and_meshes_are_written_in_the_file_axes(self):
        level, document = build(GOOD)
        ground = next(a for a in document["Actors"] if a["Name"] == "Ground")
        # Engine position (0, -50, 0): file x is engine z, y engine x, z engine y.
        self.assertEqual(ground["Transform"][12:16], [0, 0, -50, 1])
        box = next(c for c in ground["Components"] if c.get("TypeID") == 6)
        self.assertEqual(box["Bounds"], {"x": 200, "y": 400, "z": 50})
        mesh = next(c for c in ground["Components"] if c.get("TypeID") == 1)
        # The loader turns the entry a quarter turn (row 0 becomes minus row
        # 2, row 2 becomes row 0); after it the 400-wide model is stretched
        # to 800 along x and lifted to the box's top.
        c = [[mesh["Transform"][M.FILE_INDEX[r][k]] for k in range(4)] for r in range(4)]
        turned = [[-v for v in c[2][:3]], c[1][:3], c[0][:3], c[3][:3]]
        self.assertEqual(turned, [[2, 0, 0], [0, 1, 0], [0, 0, 1], [0, 50, 0]])
        self.assertEqual(mesh["Materials"], [{"Name": "M_Grass"}])
        player = next(a for a in document["Actors"] if a["Name"] == "BP_Player")
        self.assertEqual(player["Tags"], ["CharacterController"])
        self.assertEqual(player["Components"][0]["CustomType"], "UBP_CharacterControllerComponent_C")

    def test_navigation_mesh_holds_each_walkable_top_turned_back(self):
        level, _ = build(GOOD)
        text = level.navmesh()
        self.assertIn("FBXVersion: 7400", text)
        vertices = text.split("Vertices: *12 {\n\t\t\ta: ")[1].split("\n")[0]
        points = [tuple(float(v) for v in vertices.split(",")[i:i + 3]) for i in range(0, 12, 3)]
        # Each point (z, y, -x) of an engine corner (x, y, z), top at y = 0.
        self.assertEqual(sorted(points), sorted([(-200, 0, 400), (-200, 0, -400), (200, 0, -400), (200, 0, 400)]))


if __name__ == "__main__":
    unittest.main()
