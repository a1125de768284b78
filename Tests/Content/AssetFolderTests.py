"""The asset folder stays small enough to commit and check out quickly: the
files git tracks under Assets/ add up to less than 50 MB."""
import pathlib
import subprocess
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
LIMIT = 50 * 1024 * 1024


class AssetFolderTests(unittest.TestCase):
    def test_tracked_assets_stay_under_the_limit(self):
        listed = subprocess.run(["git", "-C", str(ROOT), "ls-files", "-z", "Assets"], capture_output=True, check=True).stdout
        files = [ROOT / name for name in listed.decode("utf-8").split("\0") if name]
        self.assertTrue(files, "git lists no asset files")
        total = sum(path.stat().st_size for path in files if path.is_file())
        self.assertLess(total, LIMIT, f"the asset folder holds {total / 1048576:.1f} MB")


if __name__ == "__main__":
    unittest.main()
