"""What the content tools share: the problem that stops a tool, reading a
JSON source, replacing a file whole, and the end of a tool's run (write the
files that differ, or with --check only tell whether they do).

A tool beside this file puts its folder on the import path first:

    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))
    import ContentTool
"""
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
ASSETS = ROOT / "Assets"


class ContentError(Exception):
    """A problem in a source, told in one line naming the file and the
    problem; the tool stops and writes nothing."""


def load_json(path):
    """A source file's JSON, or a ContentError naming the file and where
    the JSON breaks."""
    try:
        return json.loads(path.read_text(encoding="utf-8"))
    except (OSError, UnicodeDecodeError) as error:
        raise ContentError(f"{path.relative_to(ROOT)}: cannot be read ({error})")
    except json.JSONDecodeError as error:
        raise ContentError(f"{path.relative_to(ROOT)}: not JSON: line {error.lineno} column {error.colno}: {error.msg}")


def replace_file(path, data):
    """Writes data (text as UTF-8, or bytes) through a temporary file beside
    path, so a failed write never leaves a half-written file."""
    path.parent.mkdir(parents=True, exist_ok=True)
    temporary = path.with_name(path.name + ".tmp")
    if isinstance(data, bytes):
        temporary.write_bytes(data)
    else:
        temporary.write_text(data, encoding="utf-8")
    temporary.replace(path)


def differs(path, data):
    """Whether the committed file at path is missing or holds other than
    data (text or bytes)."""
    if not path.is_file():
        return True
    if isinstance(data, bytes):
        return path.read_bytes() != data
    return path.read_text(encoding="utf-8") != data


def run(build_all, folders, tool, made_by):
    """A tool's whole run. build_all returns every file the tool makes
    (path -> text or bytes) or raises ContentError, whose line is printed
    and nothing is written. With --check nothing is written and the exit
    code tells whether the committed files match; without it the files that
    differ are written. Files in folders that nothing made are named and
    left alone. tool is the tool's own path, told to run it again."""
    check = "--check" in sys.argv[1:]
    try:
        files = build_all()
    except ContentError as error:
        print(error)
        return 1
    stale = [path for path, data in files.items() if differs(path, data)]
    extra = [path for folder in folders if folder.is_dir() for path in folder.iterdir() if path not in files]
    if check:
        for path in stale:
            print(f"{path.relative_to(ROOT)} does not match its source; run {pathlib.Path(tool).resolve().relative_to(ROOT)}")
        for path in extra:
            print(f"{path.relative_to(ROOT)} is made by no {made_by}")
        return 1 if stale or extra else 0
    for path in stale:
        replace_file(path, files[path])
        print(f"wrote {path.relative_to(ROOT)}")
    for path in extra:
        print(f"{path.relative_to(ROOT)} is made by no {made_by} (left alone)")
    return 0
