"""The model tool's check, as CI runs it without Blender: the committed
models, animation sets and state machines must be the files their scripts
made; an edited, missing or stray file, or a material slot that no material
file fills, fails with a line naming it."""
import contextlib
import io
import pathlib
import shutil
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "Tools" / "Models"))
import MakeModels as M  # noqa: E402


class ModelsCheckTests(unittest.TestCase):
    def setUp(self):
        # A copy of the asset folders the check reads; no Blender.
        self.assets = pathlib.Path(tempfile.mkdtemp())
        for folder in M.MODEL_FOLDERS + ["Animations", "Materials"]:
            shutil.copytree(ROOT / "Assets" / folder, self.assets / folder)
        self.saved = (M.ASSETS, M.blender_version)
        M.ASSETS = self.assets
        M.blender_version = lambda: (None, None)

    def tearDown(self):
        M.ASSETS, M.blender_version = self.saved
        shutil.rmtree(self.assets)

    def check(self):
        output = io.StringIO()
        with contextlib.redirect_stdout(output):
            code = M.check()
        return code, output.getvalue()

    def test_the_committed_files_pass(self):
        code, output = self.check()
        self.assertEqual(code, 0, output)
        self.assertIn("match their sources", output)

    def test_each_kind_of_stale_file_is_named(self):
        def edit(path):
            data = bytearray(path.read_bytes())
            data[len(data) // 2] ^= 0xFF
            path.write_bytes(bytes(data))
        cases = [
            ("edited model", lambda a: edit(a / "Characters/Player/A_Player_Run.fbx"),
             "Assets/Characters/Player/A_Player_Run.fbx differs from the file the scripts made"),
            ("missing model", lambda a: (a / "Meshes/LevelKit/SM_Crate.fbx").unlink(), "Assets/Meshes/LevelKit/SM_Crate.fbx is missing"),
            ("stray model", lambda a: shutil.copy(a / "Meshes/LevelKit/SM_Crate.fbx", a / "Meshes/LevelKit/SM_Box.fbx"),
             "Assets/Meshes/LevelKit/SM_Box.fbx was not made by the model scripts"),
            ("edited state machine", lambda a: (a / "Animations/SE_Player_StateMachine.json").write_text("{}"),
             "Assets/Animations/SE_Player_StateMachine.json differs from what AnimationFiles.py writes"),
            ("lost material", lambda a: (a / "Materials/M_Wood.json").unlink(),
             "SM_Crate names the material \"M_Wood\", which is not in Assets/Materials"),
        ]
        for what, change, problem in cases:
            with self.subTest(what):
                self.tearDown()
                self.setUp()
                change(self.assets)
                code, output = self.check()
                self.assertEqual(code, 1, output)
                self.assertIn(problem, output)

    def test_faults_in_the_character_tables_are_named_before_anything_is_made(self):
        import AnimationFiles
        import Player

        def stray_channel():
            frames, loops, pose_at = Player.CLIPS["Idle"]
            Player.CLIPS["Idle"] = (frames, loops, lambda f: dict(pose_at(f), Player_Tail=(10, 0, 0)))

        def bad_value():
            frames, loops, pose_at = Player.CLIPS["Run"]
            Player.CLIPS["Run"] = (frames, loops, lambda f: dict(pose_at(f), Player_Head=(10, 0)))

        def lost_destination():
            machine = AnimationFiles.knight_state_machine

            def broken():
                document = machine()
                document["nodes"][0]["transitions"][0]["Destination"] = "Dance"
                return document
            AnimationFiles.knight_state_machine = broken

        def undeclared_trigger():
            AnimationFiles.PLAYER_TRIGGERS.remove("WallBonk")

        cases = [
            ("stray channel", stray_channel, "Tools/Models/Player.py: clip \"Idle\" frame 0 moves \"Player_Tail\", which is no bone"),
            ("bad value", bad_value, "Tools/Models/Player.py: clip \"Run\" frame 0 gives \"Player_Head\" (10, 0), not three numbers"),
            ("lost destination", lost_destination,
             "Tools/Models/AnimationFiles.py: SE_LivingArmor_StateMachine: state \"Idle\" goes to \"Dance\", which is no state"),
            ("undeclared trigger", undeclared_trigger,
             "Tools/Models/AnimationFiles.py: SE_Player_StateMachine: state \"Idle\" reads the trigger \"WallBonk\", which is not declared as one"),
        ]
        for what, change, problem in cases:
            with self.subTest(what):
                saved = (dict(Player.CLIPS), AnimationFiles.knight_state_machine, list(AnimationFiles.PLAYER_TRIGGERS))
                try:
                    change()
                    code, output = self.check()
                    self.assertEqual(code, 1, output)
                    self.assertIn(problem, output)
                    with self.assertRaises(SystemExit) as stopped:
                        M.generate()
                    self.assertIn(problem, str(stopped.exception))
                finally:
                    Player.CLIPS.clear()
                    Player.CLIPS.update(saved[0])
                    AnimationFiles.knight_state_machine = saved[1]
                    AnimationFiles.PLAYER_TRIGGERS[:] = saved[2]
                self.assertEqual(sorted(p.name for p in (self.assets / "Animations").iterdir()),
                                 sorted(p.name for p in (ROOT / "Assets" / "Animations").iterdir()))


if __name__ == "__main__":
    unittest.main()
