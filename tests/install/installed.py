#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Tallywick developers

"""Installs Tallywick into a temporary prefix with cmake --install and checks the result.

  installed.py tree --build-dir DIR --version V
      the installed files, each checked by its own validator: the desktop entry, the
      AppStream metainfo, the man page and the icons.
  installed.py tree --package DEB --version V
      the same checks on the files of a Debian package, which also carries its changelog and
      copyright and has the man page compressed.
  installed.py run --build-dir DIR --version V
      the installed copy run from a prefix it cannot write, on a display with a tray host
      of its own (tests/support/run_isolated.py): a timer added and the window closed with
      real X input must land in the per-user data directory, with no message box.
  installed.py tree|run --installed PREFIX --version V
      the same checks on the copy the package installed under PREFIX (/usr, as autopkgtest
      runs them); without --layout the run adds its timer and closes the board through the
      command line instead of clicks.

As root, the program runs as the unprivileged user 65534 so that the prefix is as
unwritable to it as a packaged one; otherwise the prefix is made read-only.
"""

import argparse
import configparser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "support"))
sys.path.insert(0, str(HERE.parent / "system"))
import harness  # noqa: E402
import story  # noqa: E402  the X helpers and control places of the end-to-end story
from harness import (StepFailed, check, exit_if_missing, missing_tools,  # noqa: E402
                     program_environment, run, wait_until)

APP_ID = "org.tallywick.Tallywick"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
NOBODY = 65534
LICENCE = "GPL-3.0-or-later"

EXPECTED_FILES = (
    ["bin/tallywick",
     "libexec/tallywick/tallywick-board",
     "libexec/tallywick/tallywick-command",
     "libexec/tallywick/tallywick-chart.so",
     f"share/applications/{APP_ID}.desktop",
     f"share/metainfo/{APP_ID}.metainfo.xml",
     "share/man/man1/tallywick.1",
     f"share/icons/hicolor/scalable/apps/{APP_ID}.svg"]
    + [f"share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES]
)


def install(build_dir, prefix):
    env = {k: v for k, v in os.environ.items() if k != "DESTDIR"}
    result = run(["cmake", "--install", str(build_dir), "--prefix", str(prefix)], env=env,
                 timeout=120)
    check(result.returncode == 0, f"cmake --install failed:\n{result.stdout}{result.stderr}")


def files_under(root):
    return sorted(str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir())


def read_desktop_entry(path):
    parser = configparser.ConfigParser(interpolation=None)
    parser.optionxform = str
    parser.read(path, encoding="utf-8")
    check(parser.has_section("Desktop Entry"), f"{path.name} has no [Desktop Entry] group")
    return dict(parser["Desktop Entry"])


# --- the installed tree --------------------------------------------------------------


PACKAGE_FILES = [f + ".gz" if f.startswith("share/man/") else f for f in EXPECTED_FILES] + [
    "share/doc/tallywick/changelog.gz", "share/doc/tallywick/copyright"]


def man_page_in(prefix):
    page = prefix / "share" / "man" / "man1" / "tallywick.1"
    return page if page.exists() else page.with_suffix(".1.gz")


def check_files(prefix, expected=EXPECTED_FILES):
    found = files_under(prefix)
    missing = sorted(set(expected) - set(found))
    extra = sorted(set(found) - set(expected))
    check(not missing and not extra,
          f"the installed files differ: missing {missing}, not expected {extra}")
    for program in ["bin/tallywick", "libexec/tallywick/tallywick-board",
                    "libexec/tallywick/tallywick-command"]:
        check(os.access(prefix / program, os.X_OK), f"{program} is not executable")


def check_desktop_entry(prefix):
    path = prefix / "share" / "applications" / f"{APP_ID}.desktop"
    result = run(["desktop-file-validate", str(path)])
    check(result.returncode == 0 and not result.stdout.strip(),
          f"desktop-file-validate: {result.stdout}{result.stderr}")
    entry = read_desktop_entry(path)
    for key in ("Name", "GenericName", "Comment", "Icon", "Exec", "Categories", "Keywords",
                "StartupWMClass"):
        check(entry.get(key), f"the desktop entry has no {key}")
    check(entry["Name"] == "Tallywick", f"Name is {entry['Name']!r}")
    check(entry["GenericName"] == "Time Tracker", f"GenericName is {entry['GenericName']!r}")
    check(entry["Icon"] == APP_ID, f"Icon is {entry['Icon']!r}, not the application id")
    program = entry["Exec"].split()[0]
    check(program == "tallywick", f"Exec starts {program!r}, not the installed tallywick")
    return entry


def check_metainfo(prefix, version):
    path = prefix / "share" / "metainfo" / f"{APP_ID}.metainfo.xml"
    result = run(["appstreamcli", "validate", "--no-net", "--explain", str(path)], timeout=60)
    check(result.returncode == 0, f"appstreamcli validate: {result.stdout}{result.stderr}")
    root = ElementTree.parse(path).getroot()
    check(root.findtext("id") == APP_ID, f"the metainfo id is {root.findtext('id')!r}")
    for element in ("summary", "description", "content_rating", "developer_name"):
        check(root.find(element) is not None, f"the metainfo has no {element}")
    check(root.findtext("project_license") == LICENCE,
          f"the metainfo's project_license is {root.findtext('project_license')!r}")
    check(root.findtext("metadata_license") == "CC0-1.0",
          f"the metainfo's metadata_license is {root.findtext('metadata_license')!r}")
    launchable = root.find("launchable")
    check(launchable is not None and launchable.get("type") == "desktop-id"
          and launchable.text == f"{APP_ID}.desktop",
          "the metainfo does not launch the installed desktop entry")
    releases = root.findall("releases/release")
    check(releases, "the metainfo lists no release")
    # The newest release comes first; a new version needs its entry.
    check(releases[0].get("version") == version,
          f"the newest release in the metainfo is {releases[0].get('version')!r}, not the "
          f"project's version {version}")


def man_text(page):
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MANROFFSEQ="")
    result = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", str(page)], env=env)
    check(result.returncode == 0 and not result.stderr.strip(),
          f"the man page does not render cleanly: {result.stderr}")
    # Take out the overstrikes of bold and underlined text.
    return re.sub(r".\x08|\x1b\[[0-9;]*m", "", result.stdout)


def check_man_page(prefix, version):
    text = man_text(man_page_in(prefix))
    check(f"Tallywick {version}" in text, f"the man page does not give version {version}")
    sections = re.findall(r"^([A-Z][A-Z ]+)$", text, re.MULTILINE)
    for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "FILES", "ENVIRONMENT"):
        check(section in sections, f"the man page has no {section} section: {sections}")
    flat = " ".join(text.replace("\u2010\n", "").replace("-\n", "-").split())
    for needed in ("--help", "--version", "--data-dir", "Tallywick.txt", "0.txt",
                   "Tallywick.backup.txt", ".Tallywick.lock", "$XDG_DATA_HOME/Tallywick",
                   "~/.local/share/Tallywick", "Tallywick.conf", "XDG_CONFIG_HOME",
                   "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", LICENCE):
        check(needed in flat, f"the man page does not mention {needed}")
    return flat


def image_size(path):
    result = run(["identify", "-format", "%m %w %h", str(path)])
    check(result.returncode == 0, f"identify cannot read {path.name}: {result.stderr}")
    kind, width, height = result.stdout.split()
    return kind, int(width), int(height)


def check_icons(prefix, work):
    icons = prefix / "share" / "icons" / "hicolor"
    for size in ICON_SIZES:
        png = icons / f"{size}x{size}" / "apps" / f"{APP_ID}.png"
        check(image_size(png) == ("PNG", size, size),
              f"the {size} px icon is {image_size(png)}")
        corner = run(["identify", "-format", "%[fx:p{0,0}.a]", str(png)]).stdout
        check(float(corner) < 1, f"the {size} px icon's corner is opaque: not a rounded frame")
    # The scalable icon must show what the largest PNG shows: rendered at 256 px, hardly a
    # pixel may differ by more than a shade.
    svg = icons / "scalable" / "apps" / f"{APP_ID}.svg"
    rendered = work / "scalable-256.png"
    result = run(["rsvg-convert", "-w", "256", "-h", "256", "-o", str(rendered), str(svg)])
    check(result.returncode == 0, f"rsvg-convert cannot render the scalable icon: {result.stderr}")
    largest = icons / "256x256" / "apps" / f"{APP_ID}.png"
    result = run(["compare", "-metric", "AE", "-fuzz", "10%", str(largest), str(rendered),
                  "null:"])
    differing = result.stderr.strip()
    check(differing.isdigit() and int(differing) < 256 * 256 // 100,
          f"the scalable icon differs from the 256 px one in {differing} pixels")


def check_tree(args, root):
    if args.package:
        unpacked = root / "package"
        result = run(["dpkg-deb", "--extract", str(args.package), str(unpacked)])
        check(result.returncode == 0, f"dpkg-deb cannot unpack {args.package}: {result.stderr}")
        prefix = unpacked / "usr"
        check(files_under(unpacked) == ["usr/" + f for f in files_under(prefix)],
              f"the package installs outside /usr: {files_under(unpacked)}")
        check_files(prefix, PACKAGE_FILES)
    elif args.installed:
        prefix = args.installed
        missing = [f for f in PACKAGE_FILES if not (prefix / f).exists()]
        check(not missing, f"the package did not install {missing} under {prefix}")
    else:
        prefix = root / "prefix"
        install(args.build_dir, prefix)
        check_files(prefix)
    check_desktop_entry(prefix)
    check_metainfo(prefix, args.version)
    check_man_page(prefix, args.version)
    check_icons(prefix, root)
    what = args.package.name if args.package else f"the tree installed in {prefix}"
    print(f"PASS: {what} is complete and every file validates")


# --- the installed copy, run ---------------------------------------------------------


class InstalledRun:
    def __init__(self, args, root):
        self.args = args
        self.root = root
        self.prefix = args.installed or root / "prefix"
        self.home = root / "home"
        self.data_home = self.home / "data"  # not the default, to see that it is followed
        self.data_dir = self.data_home / "Tallywick"
        self.documents = self.home / "Documents"
        self.as_nobody = os.geteuid() == 0
        self.process = None
        self.main = None

    def prepare(self):
        if not self.args.installed:
            install(self.args.build_dir, self.prefix)
        runtime = self.root / "runtime"
        for d in (self.home, runtime, self.documents):
            d.mkdir()
        runtime.chmod(0o700)
        if self.as_nobody:
            self.root.chmod(0o755)
            for d in (self.home, runtime, self.documents):
                os.chown(d, NOBODY, NOBODY)
        elif not self.args.installed:
            run(["chmod", "-R", "a-w", str(self.prefix)])
        self.prefix_files = [] if self.args.installed else files_under(self.prefix)
        self.env = program_environment(self.home, runtime, XDG_DATA_HOME=str(self.data_home))

    def command(self, *arguments):
        program = [str(self.prefix / "bin" / "tallywick"), *arguments]
        if self.as_nobody:
            return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups",
                    *program]
        return program

    def check_help(self, man_page):
        env = {k: v for k, v in self.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        result = run(self.command("--help"), env=env, cwd=self.home)
        check(result.returncode == 0, f"--help without a display ended with "
              f"{result.returncode}: {result.stderr}")
        check(str(self.data_dir) in result.stdout,
              f"--help of the installed copy does not name {self.data_dir}:\n{result.stdout}")
        options = set(re.findall(r"--[a-z][a-z-]+", result.stdout))
        undocumented = sorted(o for o in options if o not in man_page)
        check(not undocumented, f"the man page does not document {undocumented}")
        result = run(self.command("--version"), env=env, cwd=self.home)
        check(result.returncode == 0 and self.args.version in result.stdout,
              f"--version says {result.stdout!r}, not {self.args.version}")
        check(LICENCE in result.stdout, f"--version does not name the licence: {result.stdout!r}")

    def other_windows(self):
        """The program's mapped top-level windows besides the main one: message boxes."""
        tops = self.desktop.top_level_ids()
        found = self.desktop.search("--onlyvisible", "--pid", str(self.process.pid))
        return [story.Window(w) for w in found
                if w in tops and w != self.main.wid and story.Window(w).mapped]

    def expect_no_message_box(self, when):
        boxes = self.other_windows()
        check(not boxes, f"a message box appeared {when}: {boxes}")

    def start(self):
        self.desktop = story.Desktop()
        self.log = open(self.root / "tallywick.log", "w")
        self.process = subprocess.Popen(self.command(), cwd=self.home,
                                        env=dict(self.env, QT_QPA_PLATFORM="xcb"),
                                        stdout=self.log, stderr=subprocess.STDOUT)
        windows = wait_until(
            "the main window did not appear",
            lambda: self.process.poll() is None
            and self.desktop.windows(self.process.pid, "^Tallywick$"))
        self.main = windows[0]
        check(not self.args.layout or (self.main.width, self.main.height) == story.MAIN_SIZE,
              f"the main window is {self.main.width}x{self.main.height}")
        wait_until("the main window was not painted",
                   lambda: story.screenshot().colours(
                       self.main.x, self.main.y, self.main.width,
                       self.main.height).most_common(1)[0][0] != (0, 0, 0))

    def check_window_class(self, entry):
        result = run(["xprop", "-id", str(self.main.wid), "WM_CLASS"])
        classes = re.findall(r'"([^"]*)"', result.stdout)
        check(len(classes) == 2 and classes[1] == entry["StartupWMClass"],
              f"the window's class is {classes}, the desktop entry expects "
              f"{entry['StartupWMClass']!r}")

    def click(self, point):
        self.desktop.click(self.main.x + point[0], self.main.y + point[1])

    def add_timer(self, title):
        if not self.args.layout:
            result = run(self.command("--start", title), env=self.env, cwd=self.home)
            check(result.returncode == 0, f"--start {title} failed: {result.stderr}")
            return
        self.click(story.TITLE_BOX)
        self.desktop.type_text(title)
        self.click(story.ADD_TIMER)
        self.desktop.park_pointer()

        def first_row_shown():
            shot = story.screenshot()
            return len(shot.colours(self.main.x, self.main.y + story.ROW_TOP,
                                    story.MAIN_SIZE[0], story.ROW_HEIGHT)) > 1

        wait_until("Add Timer did not add a row", first_row_shown)

    def check_save_as_opens_in_documents(self):
        """An installed copy's first Save-As window opens in the documents folder, never in
        the data directory: its Save, pressed at once, puts the copy there and remembers
        the folder in the settings."""
        self.click(story.SAVE_TIMERS)
        wait_until("Save Timers wrote no timers file",
                   lambda: (self.data_dir / "Tallywick.txt").exists())
        self.click(story.SAVE_TIMERS_AS)
        self.desktop.park_pointer()
        window = wait_until("Save Timers As... did not open the Save As window",
                            lambda: self.desktop.windows(self.process.pid, "^Save As$"))[0]
        time.sleep(0.3)  # the folder views fill in the background
        self.desktop.click(window.x + story.SAVE_AS_SAVE[0], window.y + story.SAVE_AS_SAVE[1])
        box = wait_until("Save showed no message box", self.other_windows)[0]
        self.desktop.click(box.x + 4, box.y + 4)
        self.desktop.key("Return")
        self.desktop.park_pointer()
        wait_until("the Save As window stayed open: the copy failed",
                   lambda: not self.desktop.windows(self.process.pid, "^Save As$"))
        copies = sorted(p.name for p in self.documents.glob("*_Tallywick.txt"))
        check(copies, f"no copy in {self.documents}; the data directory holds "
              f"{files_under(self.data_dir)}")
        check(not list(self.data_dir.glob("*_Tallywick.txt")),
              "the Save As window opened in the data directory")
        settings = configparser.ConfigParser(interpolation=None)
        settings.read(self.home / ".config" / "Tallywick" / "Tallywick.conf")
        remembered = settings.get("SaveAs", "LastFolder", fallback=None)
        check(remembered == str(self.documents),
              f"the settings remember {remembered!r} as the last folder, not {self.documents}")

    def close(self):
        if self.args.layout:
            self.click(story.CLOSE)
            self.desktop.park_pointer()
        else:
            result = run(self.command("--quit"), env=self.env, cwd=self.home)
            check(result.returncode == 0, f"--quit failed: {result.stderr}")
        deadline = time.monotonic() + harness.OUTCOME_CAP
        while self.process.poll() is None:
            self.expect_no_message_box("after Close")
            check(time.monotonic() < deadline,
                  f"the program is still running {harness.OUTCOME_CAP:g} s after Close")
            time.sleep(0.05)
        check(self.process.returncode == 0,
              f"after Close the program ended with exit code {self.process.returncode}")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def check_run(self, entry, man_page):
        self.prepare()
        self.check_help(man_page)
        check(not self.data_dir.exists(), "the data directory exists before the first start")
        self.start()
        self.check_window_class(entry)
        time.sleep(0.5)  # room for a start-up message to show
        self.expect_no_message_box("at start-up")
        for held in (".Tallywick.lock", ".Tallywick.socket"):
            check((self.data_dir / held).exists(),
                  f"no {held} in the data directory while the program runs")
        self.add_timer("Installed")
        self.expect_no_message_box("after Add Timer")
        if self.args.layout:
            self.check_save_as_opens_in_documents()
        self.close()
        timers = self.data_dir / "Tallywick.txt"
        check(timers.exists(), f"Close wrote no {timers.name} in the data directory; it holds "
              f"{files_under(self.data_dir) if self.data_dir.exists() else 'nothing'}")
        first = timers.read_bytes().decode("utf-8").split("\r\n")[0]
        check(first.startswith("Installed||"),
              f"the first timer in the data directory is {first!r}")
        check(self.args.installed or files_under(self.prefix) == self.prefix_files,
              "the program wrote into its prefix")
        default = self.home / ".local" / "share" / "Tallywick"
        check(not default.exists(), f"the program used {default} although XDG_DATA_HOME is set")
        print("PASS: the installed copy kept its timer in the per-user data directory" +
              (" and saved its copy in the documents folder" if self.args.layout else ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("check", choices=["tree", "run"])
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--build-dir", type=Path, help="the build to install")
    source.add_argument("--package", type=Path, help="a built .deb to check instead (tree)")
    source.add_argument("--installed", type=Path,
                        help="the prefix a package installed the program in, to check instead")
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--layout", help="the built print_layout, which prints where the controls are")
    args = parser.parse_args()
    if args.package and args.check == "run":
        parser.error("the run installs from --build-dir")
    if args.check == "run" and args.build_dir and not args.layout:
        parser.error("the run of a build needs --layout")
    if args.layout:
        story.use_layout(args.layout)
    tools = ([] if args.installed else ["cmake"]) + ["desktop-file-validate", "appstreamcli", "man", "identify", "compare",
             "rsvg-convert"]
    if args.check == "run":
        tools += ["xdotool", "xwininfo", "xprop", "import"] + (["setpriv"] if os.geteuid() == 0
                                                               else [])
        harness.run_on_own_display()
    exit_if_missing(missing_tools(tools))

    root = Path(tempfile.mkdtemp(prefix="tallywick-install-"))
    installed = None
    try:
        if args.check == "tree":
            check_tree(args, root)
        else:
            # The run compares with the tree it installs: the desktop entry's window class
            # and the options the man page documents.
            tree = args.installed or root / "tree"
            if not args.installed:
                tree.mkdir()
                install(args.build_dir, tree)
            entry = check_desktop_entry(tree)
            man_page = check_man_page(tree, args.version)
            installed = InstalledRun(args, root)
            installed.check_run(entry, man_page)
        failed = False
    except StepFailed as error:
        print(f"FAILED: {error}", flush=True)
        failed = True
    finally:
        if installed:
            installed.stop()
            log = root / "tallywick.log"
            if failed and log.exists() and log.read_text().strip():
                print("the program's output:\n" + log.read_text())
        run(["chmod", "-R", "u+w", str(root)])
        shutil.rmtree(root, ignore_errors=True)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
