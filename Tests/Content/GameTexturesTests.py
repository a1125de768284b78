"""The texture tool refuses bad descriptions with one line naming the source
and the problem and writes nothing; what it writes is a DDS file the engine
reads, with a full mip chain."""
import copy
import json
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True

ROOT = pathlib.Path(__file__).resolve().parents[2]
TOOL = ROOT / "Tools" / "AssetMaker"

GOOD = {
    "Folder": "Textures", "MaterialFolder": "Materials",
    "Textures": [{"Name": "T_Stone", "Size": 8, "Pattern": "plain", "Color": [0.5, 0.5, 0.5]}],
    "Atlases": {"T_Hero": {"Size": 8, "Grid": 2, "Cells": [{"Name": "skin", "Pattern": "plain", "Color": [1.0, 0.8, 0.6]}]}},
    "Materials": [{"Name": "M_Stone", "PSO": {"PixelShader": "Deferred_Default_PS"}, "Settings": {"RoughnessScale": 1.0},
                   "Textures": {"Color": "T_Stone_C", "Normal": "T_Stone_N"}}],
}


class GameTexturesTests(unittest.TestCase):
    def setUp(self):
        # The tool in a copy of the repository's layout of its own.
        self.folder = pathlib.Path(tempfile.mkdtemp())
        tools = self.folder / "Tools" / "AssetMaker"
        tools.mkdir(parents=True)
        for name in ("MakeGameTextures.py", "Painter.py", "Dds.py"):
            shutil.copy(TOOL / name, tools / name)
        shutil.copy(TOOL.parent / "ContentTool.py", tools.parent / "ContentTool.py")
        shaders = self.folder / "Assets" / "Shaders"
        shaders.mkdir(parents=True)
        (shaders / "Deferred_Default_PS.hlsl").write_text("")
        self.assets = self.folder / "Assets"

    def tearDown(self):
        shutil.rmtree(self.folder)

    def run_tool(self, description, *arguments):
        source = self.folder / "Tools" / "AssetMaker" / "GameTextures.json"
        source.write_text(description if isinstance(description, str) else json.dumps(description))
        tool = self.folder / "Tools" / "AssetMaker" / "MakeGameTextures.py"
        return subprocess.run([sys.executable, str(tool), *arguments], capture_output=True, text=True)

    def written(self):
        return sorted(p.name for p in self.assets.rglob("*") if p.is_file() and p.suffix != ".hlsl")

    def test_bad_descriptions_are_refused_with_the_file_and_the_problem(self):
        def changed(change):
            description = copy.deepcopy(GOOD)
            change(description)
            return description
        cases = [
            ("not json", "{\"Textures\": [", "is not valid JSON"),
            ("nameless texture", changed(lambda d: d["Textures"][0].pop("Name")), "texture 0 has no \"Name\""),
            ("twice made", changed(lambda d: d["Textures"].append(dict(d["Textures"][0]))), "\"T_Stone\" is made twice"),
            ("size", changed(lambda d: d["Textures"][0].update(Size=12)), "T_Stone: \"Size\" must be a power of two"),
            ("pattern", changed(lambda d: d["Textures"][0].update(Pattern="plaid")), "unknown pattern \"plaid\""),
            ("colour", changed(lambda d: d["Textures"][0].update(Color=[1, "red", 0])), "\"Color\" must be three numbers"),
            ("map", changed(lambda d: d["Textures"][0].update(Maps=["C", "Q"])), "unknown map \"Q\""),
            ("cells", changed(lambda d: d["Atlases"]["T_Hero"].pop("Cells")), "atlas T_Hero needs"),
            ("cell names", changed(lambda d: d["Atlases"]["T_Hero"]["Cells"].append({"Name": "skin", "Color": [0, 0, 0]})),
             "every cell is an object with a name of its own"),
            ("lost texture", changed(lambda d: d["Materials"][0]["Textures"].update(Material="T_Nothing_M")),
             "M_Stone: texture \"T_Nothing_M\" for \"Material\" is made by nothing"),
            ("lost shader", changed(lambda d: d["Materials"][0]["PSO"].update(PixelShader="Nothing_PS")), "is not a shader of Assets/Shaders"),
            ("whole number", changed(lambda d: d["Materials"][0]["Settings"].update(RoughnessScale=1)), "holds a whole number"),
            ("material name", changed(lambda d: d["Materials"][0].update(Name="Stone")), "names begin with M_"),
        ]
        for what, description, problem in cases:
            with self.subTest(what):
                result = self.run_tool(description)
                self.assertEqual(result.returncode, 1)
                self.assertEqual(result.stderr, "")
                lines = result.stdout.splitlines()
                self.assertEqual(len(lines), 1, result.stdout)
                self.assertTrue(lines[0].startswith("GameTextures.json: "), lines[0])
                self.assertIn(problem, lines[0])
                self.assertEqual(self.written(), [])

    def test_files_are_made_checked_and_reported_when_stale(self):
        self.assertEqual(self.run_tool(GOOD).returncode, 0)
        self.assertEqual(self.written(), ["M_Stone.json", "T_Hero_C.dds", "T_Hero_M.dds", "T_Hero_N.dds",
                                          "T_Stone_C.dds", "T_Stone_M.dds", "T_Stone_N.dds"])
        # A DDS with the DX10 header: 8x8 RGBA, four mip levels, sRGB colour.
        data = (self.assets / "Textures" / "T_Stone_C.dds").read_bytes()
        self.assertEqual(data[:4], b"DDS ")
        height, width = struct.unpack_from("<II", data, 12)
        mips = struct.unpack_from("<I", data, 28)[0]
        self.assertEqual((width, height, mips), (8, 8, 4))
        self.assertEqual(struct.unpack_from("<I", data, 128)[0], 29)
        self.assertEqual(len(data), 148 + 4 * (64 + 16 + 4 + 1))
        self.assertEqual(self.run_tool(GOOD, "--check").returncode, 0)
        # A file edited by hand, and one the source does not make.
        (self.assets / "Textures" / "T_Stone_N.dds").write_bytes(b"DDS ")
        (self.assets / "Materials" / "M_Stray.json").write_text("{}")
        result = self.run_tool(GOOD, "--check")
        self.assertEqual(result.returncode, 1)
        self.assertIn("out of date: Assets/Textures/T_Stone_N.dds", result.stdout)
        self.assertIn("not made by GameTextures.json: Assets/Materials/M_Stray.json", result.stdout)
        self.assertEqual((self.assets / "Textures" / "T_Stone_N.dds").read_bytes(), b"DDS ", "a check writes nothing")

    def test_the_check_compares_hashes_and_paints_only_when_asked(self):
        self.assertEqual(self.run_tool(GOOD).returncode, 0)
        manifest = self.folder / "Tools" / "AssetMaker" / "GameTexturesManifest.json"
        self.assertTrue(manifest.is_file())
        for arguments in (["--check"], ["--check", "--paint"]):
            with self.subTest(" ".join(arguments)):
                result = self.run_tool(GOOD, *arguments)
                self.assertEqual(result.returncode, 0, result.stdout)
                self.assertIn("7 texture and material files match", result.stdout)
        recolored = copy.deepcopy(GOOD)
        recolored["Textures"][0]["Color"] = [0.25, 0.5, 0.5]
        stone = ["out of date: Assets/Textures/T_Stone_C.dds", "out of date: Assets/Textures/T_Stone_N.dds",
                 "out of date: Assets/Textures/T_Stone_M.dds"]
        cases = [
            ("a changed description, not painted", recolored, ["--check"], stone),
            ("a changed description, painted", recolored, ["--check", "--paint"], stone),
            ("the painting code changed", GOOD, ["--check"], None),
            ("no manifest", GOOD, ["--check"], None),
        ]
        painter = self.folder / "Tools" / "AssetMaker" / "Painter.py"
        for what, description, arguments, expected in cases:
            with self.subTest(what):
                if what == "the painting code changed":
                    painter.write_text(painter.read_text() + "\n# changed\n")
                if what == "no manifest":
                    manifest.unlink()
                result = self.run_tool(description, *arguments)
                self.assertEqual(result.returncode, 1)
                lines = result.stdout.splitlines()
                if expected is None:
                    self.assertEqual(len(lines), 6, result.stdout)
                    self.assertTrue(all(line.startswith("out of date: Assets/Textures/T_") for line in lines), result.stdout)
                else:
                    self.assertEqual(sorted(lines), sorted(expected))
        # Running the tool again brings the manifest up to date without
        # changing the files.
        before = {p.name: p.read_bytes() for p in (self.assets / "Textures").iterdir()}
        self.assertEqual(self.run_tool(GOOD).returncode, 0)
        self.assertEqual(before, {p.name: p.read_bytes() for p in (self.assets / "Textures").iterdir()})
        self.assertEqual(self.run_tool(GOOD, "--check").returncode, 0)


if __name__ == "__main__":
    unittest.main()
