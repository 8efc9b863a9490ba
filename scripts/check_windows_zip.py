#!/usr/bin/env python3
"""Makes the portable Windows zip from a built cross build and checks it the
way a Windows user meets it: its file list, the sample files (CP932 at the
top, UTF-8 in utf-8/, CRLF line ends, the same text in both, the settings
keys the programs read), the README, the programs (statically linked,
stripped, no console window) and `--version` of each program from the
unpacked zip under Wine.
  check_windows_zip.py <build-dir> <objdump> <wine-run.sh>
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import zipfile

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Names the CP932 entry list must hold, spelled in Japanese: "表" and "ソ"
# end in byte 0x5C, the backslash, which a converter or reader that is not
# CP932-aware mangles.
EXPECTED_JAPANESE_NAMES = ["メモ帳", "電卓", "ダウンロード", "表示設定", "スタートアップ", "コマンドプロンプト"]
# What the Windows README must say, exactly as the programs spell it.
EXPECTED_README_TEXTS = [
    "bash scripts/dev.sh windows-zip",
    "が見当たりません。設定ツールを起動します。",
    "INIファイル「app_path」が正しく記入されてません。",
    "必要なDATファイルが見当たりません。",
    "は開けません",
    "を起動できません。",
    "に書き込めません",
    "は整数ではありません",
    "DARTLAUNCH_CODEPAGE",
    "Shortcut key",
    "Shift+Enter", "Ctrl+D", "Ctrl+I", "F12", "Esc",
]

failures = []


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def settings_values(text):
    """The ((section, key), value) pairs of a settings file's text, in order."""
    values = []
    section = None
    for line in text.splitlines():
        stripped = line.strip()
        if stripped.startswith("["):
            section = stripped[1:stripped.index("]")]
        elif "=" in stripped and section is not None:
            key, value = stripped.split("=", 1)
            values.append(((section, key.strip()), value.strip()))
    return values


def settings_keys(text):
    return [key for key, _ in settings_values(text)]


def check_line_ends(name, data):
    if not data.endswith(b"\r\n"):
        fail(f"{name}: the last line does not end with CR LF")
    if data.count(b"\n") != data.count(b"\r\n") or data.count(b"\r") != data.count(b"\r\n"):
        fail(f"{name}: line ends other than CR LF")


def decode(name, data, encoding):
    try:
        return data.decode(encoding)
    except UnicodeDecodeError as error:
        fail(f"{name} is not {encoding}: {error}")
        return None


def check_texts(top, read):
    """The sample files and the README, as read from the zip by `read`."""
    linux_keys = settings_keys(open(os.path.join(SOURCE_DIR, "samples", "dartlaunch.ini"), encoding="utf-8").read())
    texts = {}
    for name in ["dartlaunch.ini", "dartlaunch.dat"]:
        cp932_name, utf8_name = top + name, top + "utf-8/" + name
        cp932_bytes, utf8_bytes = read(cp932_name), read(utf8_name)
        for entry, data in ((cp932_name, cp932_bytes), (utf8_name, utf8_bytes)):
            check_line_ends(entry, data)
            if data.startswith(b"\xef\xbb\xbf"):
                fail(f"{entry} starts with a byte order mark, which the entry list would take as text")
            if all(b < 0x80 for b in data):
                fail(f"{entry} holds no Japanese text")
        cp932_text = decode(cp932_name, cp932_bytes, "cp932")
        utf8_text = decode(utf8_name, utf8_bytes, "utf-8")
        if cp932_bytes == utf8_bytes:
            fail(f"{cp932_name} and {utf8_name} are the same bytes")
        if cp932_text is not None and utf8_text is not None and cp932_text != utf8_text:
            fail(f"{cp932_name} and {utf8_name} differ in their text")
        texts[name] = cp932_text or utf8_text or ""

    ini = texts["dartlaunch.ini"]
    if settings_keys(ini) != linux_keys:
        fail(f"dartlaunch.ini keys {settings_keys(ini)} differ from samples/dartlaunch.ini's {linux_keys}")
    values = dict(settings_values(ini))
    app_path = values.get(("Path", "app_path"), "")
    if "%P" not in app_path and "%D" not in app_path:
        fail(f"app_path {app_path!r} uses neither %P nor %D")
    if values.get(("Path", "Edit_path")) != "notepad.exe":
        fail(f"Edit_path is {values.get(('Path', 'Edit_path'))!r}, not notepad.exe")
    if "xdg-open" in ini:
        fail("dartlaunch.ini starts xdg-open, which Windows lacks")

    entries = [line.split("=", 1) for line in texts["dartlaunch.dat"].splitlines()]
    names = [entry[0] for entry in entries]
    for entry in entries:
        if len(entry) != 2 or not entry[1]:
            fail(f"dartlaunch.dat: line {'='.join(entry)!r} is no name=value entry")
        elif entry[1].startswith("/"):
            fail(f"dartlaunch.dat: {entry[0]} has the Unix path {entry[1]}")
    for name in EXPECTED_JAPANESE_NAMES:
        if name not in names:
            fail(f"dartlaunch.dat (CP932) lacks the entry {name}")

    readme_name = top + "README-windows.txt"
    readme_bytes = read(readme_name)
    check_line_ends(readme_name, readme_bytes)
    if not readme_bytes.startswith(b"\xef\xbb\xbf"):
        fail(f"{readme_name} lacks the UTF-8 byte order mark Notepad needs")
    readme = decode(readme_name, readme_bytes, "utf-8-sig") or ""
    for text in EXPECTED_README_TEXTS:
        if text not in readme:
            fail(f"{readme_name} does not say {text!r}")
    for section, key in linux_keys:
        if not re.search(rf"\[{section}\][^\n]*\b{key}\b", readme):
            fail(f"{readme_name} does not describe [{section}] {key}")
    if "@PROJECT_VERSION@" in readme:
        fail(f"{readme_name} holds @PROJECT_VERSION@ unreplaced")


def check_program(objdump, path):
    """A program a Windows user can start as it is: no compiler DLLs beside
    it, no debug information, no console window."""
    name = os.path.basename(path)
    headers = subprocess.run([objdump, "-p", "-h", path], capture_output=True, text=True)
    if headers.returncode != 0:
        fail(f"{objdump} -p {name}: {headers.stderr.strip()}")
        return
    dlls = re.findall(r"DLL Name: (\S+)", headers.stdout)
    runtime = [dll for dll in dlls if dll.lower().startswith("lib")]
    if runtime:
        fail(f"{name} needs DLLs that Windows lacks: {runtime}")
    if re.search(r"\s\.debug_", headers.stdout):
        fail(f"{name} is not stripped (it has .debug_ sections)")
    if not re.search(r"Subsystem\s+0+2\s", headers.stdout):
        fail(f"{name} is not a Windows GUI program (it would open a console window)")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    build, objdump, wine_run = sys.argv[1:]
    build = os.path.abspath(build)
    config = os.path.join(build, "CPackConfig.cmake")
    version = re.search(r'set\(CPACK_PACKAGE_VERSION "([^"]*)"\)', open(config).read()).group(1)

    with tempfile.TemporaryDirectory(prefix="dartlaunch-zip-", dir=os.environ.get("TMPDIR")) as work:
        cpack = subprocess.run(["cpack", "--config", config, "-G", "ZIP", "-B", os.path.join(work, "package")],
                               capture_output=True, text=True)
        if cpack.returncode != 0:
            print(cpack.stdout + cpack.stderr, file=sys.stderr)
            fail("cpack -G ZIP")
            return 1
        zips = glob.glob(os.path.join(work, "package", "*.zip"))
        if len(zips) != 1:
            fail(f"expected one zip, found {zips}")
            return 1
        top_name = f"dartlaunch-{version}-windows-x64"
        if os.path.basename(zips[0]) != top_name + ".zip":
            fail(f"zip named {os.path.basename(zips[0])}, expected {top_name}.zip")
        print(f"zip: {os.path.basename(zips[0])} ({os.path.getsize(zips[0])} bytes)")

        # Every program the build made, and nothing else: no test programs,
        # no Linux files.
        top = top_name + "/"
        programs = [p for p in ("dartlaunch.exe", "dartlaunchopt.exe")
                    if os.path.exists(os.path.join(build, "bin", p))]
        if "dartlaunchopt.exe" not in programs:
            fail(f"{build}/bin/dartlaunchopt.exe was not built")
        expected = sorted(top + name for name in programs + [
            "dartlaunch.ini", "dartlaunch.dat", "README-windows.txt", "utf-8/dartlaunch.ini", "utf-8/dartlaunch.dat"])
        with zipfile.ZipFile(zips[0]) as archive:
            actual = sorted(name for name in archive.namelist() if not name.endswith("/"))
            if actual != expected:
                fail(f"file list differs:\n  expected {expected}\n  in the zip {actual}")
            present = set(archive.namelist())
            if all(top + name in present for name in ("dartlaunch.ini", "utf-8/dartlaunch.ini", "README-windows.txt",
                                                       "dartlaunch.dat", "utf-8/dartlaunch.dat")):
                check_texts(top, archive.read)
            unpacked = os.path.join(work, "unpacked")
            archive.extractall(unpacked)

        # Each program as unpacked: linked right, and it runs.
        for program in programs:
            path = os.path.join(unpacked, top_name, program)
            if not os.path.exists(path):
                continue
            check_program(objdump, path)
            try:
                run = subprocess.run([wine_run, path, "--version"], capture_output=True, text=True, timeout=120,
                                     stdin=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                fail(f"{program} --version under Wine did not end within 120 s")
                continue
            want = f"{program[:-4]} {version}"
            if run.returncode != 0 or run.stdout.strip() != want:
                fail(f"{program} --version under Wine: status {run.returncode}, printed {run.stdout!r} "
                     f"{run.stderr!r}, expected {want!r}")
            else:
                print(f"{program} --version: {run.stdout.strip()}")

    if failures:
        print(f"{len(failures)} failure(s)", file=sys.stderr)
        return 1
    print("zip checked: " + ", ".join(name[len(top):] for name in expected))
    return 0


if __name__ == "__main__":
    sys.exit(main())
