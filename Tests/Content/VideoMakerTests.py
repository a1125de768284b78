"""The video tool refuses bad recipes with one line naming the file and the
problem, and the committed videos decode with their recipe's size, length
and rate."""
import json
import pathlib
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "Tools" / "VideoMaker"))
import MakeVideos as M  # noqa: E402

GOOD = {"Seconds": 2, "Rate": 30, "Size": [64, 32], "Background": "0x000000", "Filters": []}


class VideoMakerTests(unittest.TestCase):
    def test_bad_recipes_are_refused_with_the_file_and_the_problem(self):
        cases = [
            ("too long", dict(GOOD, Seconds=90), "\"Seconds\" must be a number above 0"),
            ("odd size", dict(GOOD, Size=[63, 32]), "\"Size\" must be two even whole numbers"),
            ("colour", dict(GOOD, Background="black"), "\"Background\" must be a colour"),
            ("second input", dict(GOOD, Filters=["[in]null[out]"]), "reaches outside the chain"),
            ("file input", dict(GOOD, Filters=["movie=/etc/passwd"]), "reaches outside the chain"),
            ("unknown key", dict(GOOD, Audio=True), "unknown key \"Audio\""),
        ]
        for what, recipe, problem in cases:
            with self.subTest(what):
                with self.assertRaises(M.RecipeError) as caught:
                    M.validate("Videos.json", {"Clip": recipe})
                self.assertTrue(str(caught.exception).startswith("Videos.json: \"Clip\""), str(caught.exception))
                self.assertIn(problem, str(caught.exception))

    def test_committed_videos_decode_as_their_recipes_say(self):
        recipes = M.validate("Videos.json", M.load(M.RECIPES))
        self.assertIn("SplashScreenVideo", recipes)
        self.assertIn("LoadingScreen", recipes)
        for name, recipe in recipes.items():
            with self.subTest(name):
                probe = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-count_frames",
                                        "-show_entries", "stream=codec_name,width,height,nb_read_frames:format=nb_streams",
                                        "-of", "json", str(M.FOLDER / f"{name}.mp4")], capture_output=True, text=True, check=True)
                info = json.loads(probe.stdout)
                stream = info["streams"][0]
                self.assertEqual(stream["codec_name"], "h264")
                self.assertEqual([stream["width"], stream["height"]], recipe["Size"])
                self.assertEqual(int(stream["nb_read_frames"]), recipe["Seconds"] * recipe["Rate"])
                self.assertEqual(info["format"]["nb_streams"], 1, "no sound track")


if __name__ == "__main__":
    unittest.main()
