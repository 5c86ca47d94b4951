#!/usr/bin/env python3
"""Starts an AppImage with each byte of its image's metadata inverted in turn: every byte of the
super block and of the tables from the inode table to the image's end (inode, directory,
fragment, lookup and id tables), mounted, unpacked to run and unpacked to keep. Each start must
end within seconds with an ordinary exit code and the message that the AppImage is damaged, and
leave no process, mount, folder or FUSE connection. Prints one line per start that does not, and
a summary. With --without-digests the copies carry no digests of their image, as an AppImage that
another maker made, so that only the runtime's own checks stand between a damaged byte and the
mount; a start may then run the program or unpack the image, where the byte leaves an image that
holds together, but never end by a signal or leave anything behind.

    damaged_bytes.py APPIMAGE [--workers N] [--first N] [--count N] [--without-digests]
"""
import argparse
import concurrent.futures
import errno
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

DAMAGED = "the AppImage is damaged: download it again"
MODES = {
    "mounted": ["--help"],
    "extract-and-run": ["--appimage-extract-and-run", "--help"],
    "extract": ["--appimage-extract"],
}
LIMIT = 20

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake"))
import appimage  # noqa: E402


def metadata_offsets(app_image):
    offset = int(subprocess.run([app_image, "--appimage-offset"], capture_output=True,
                                text=True, check=True).stdout)
    with open(app_image, "rb") as image:
        image.seek(offset)
        super_block = image.read(96)
    used, = struct.unpack_from("<Q", super_block, 40)
    inode_table, = struct.unpack_from("<Q", super_block, 64)
    return offset, list(range(96)) + list(range(inode_table, used))


def mounts_below(folder):
    with open("/proc/self/mountinfo") as mounts:
        return [line for line in mounts if " " + folder + "/" in line]


def processes_of(path):
    found = []
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                if os.readlink(f"/proc/{pid}/exe").startswith(path):
                    found.append(pid)
            except OSError:
                pass
    return found


class Worker:
    def __init__(self, app_image, index, digests):
        self.folder = tempfile.mkdtemp(prefix=f"damaged_{index}_")
        self.temporary = os.path.join(self.folder, "tmp")
        self.work = os.path.join(self.folder, "work")
        os.mkdir(self.temporary)
        os.mkdir(self.work)
        self.copy = os.path.join(self.folder, "Damaged.AppImage")
        shutil.copyfile(app_image, self.copy)
        os.chmod(self.copy, 0o755)
        self.digests = digests
        self.refused = 0
        if not digests:
            with open(self.copy, "r+b") as image:
                at = appimage.section_offset(image.read(1 << 20), ".image_sha256")
                image.seek(at)
                image.write(bytes(128))

    def invert(self, at):
        with open(self.copy, "r+b") as image:
            image.seek(at)
            byte = image.read(1)
            image.seek(at)
            image.write(bytes([byte[0] ^ 0xFF]))

    def start(self, mode):
        environment = {"PATH": "/usr/bin:/bin", "TMPDIR": self.temporary, "HOME": self.folder}
        began = time.monotonic()
        for _ in range(100):
            try:
                run = subprocess.run([self.copy] + MODES[mode], cwd=self.work, env=environment,
                                     capture_output=True, text=True, errors="replace",
                                     timeout=LIMIT, start_new_session=True)
                code, errors = run.returncode, run.stderr
                break
            except subprocess.TimeoutExpired:
                code, errors = "timeout", ""
                break
            except OSError as error:
                # Another worker's start, between its fork and its exec, held the copy open
                # for writing while this one was changed.
                if error.errno != errno.ETXTBSY:
                    raise
                time.sleep(0.01)
        took = time.monotonic() - began
        faults = []
        if self.digests:
            if code != 1:
                faults.append(f"exit {code}")
            if DAMAGED not in errors:
                faults.append("no damaged message: " + errors.strip().replace("\n", " | ")[:160])
        elif code not in (0, 1, 127):
            faults.append(f"exit {code}: " + errors.strip().replace("\n", " | ")[:160])
        self.refused += DAMAGED in errors
        if took > 5:
            faults.append(f"took {took:.1f} s")
        if mode == "extract" and not self.digests:
            # What an image that holds together unpacks to is the start's to keep.
            shutil.rmtree(os.path.join(self.work, "squashfs-root"), ignore_errors=True)
        # What the start may have left, once its keeper had a moment.
        for _ in range(50):
            left = (mounts_below(self.temporary) + os.listdir(self.temporary) +
                    os.listdir(self.work) + processes_of(self.copy))
            if not left:
                break
            time.sleep(0.1)
        if left:
            faults.append(f"left {left}")
            for pid in processes_of(self.copy):
                try:
                    os.kill(int(pid), 9)
                except OSError:
                    pass
            shutil.rmtree(os.path.join(self.work, "squashfs-root"), ignore_errors=True)
        return faults


def connections():
    return len(os.listdir("/sys/fs/fuse/connections"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("app_image")
    parser.add_argument("--workers", type=int, default=3)
    parser.add_argument("--first", type=int, default=0)
    parser.add_argument("--count", type=int, default=None)
    parser.add_argument("--without-digests", action="store_true")
    arguments = parser.parse_args()
    offset, places = metadata_offsets(os.path.abspath(arguments.app_image))
    places = places[arguments.first:]
    if arguments.count is not None:
        places = places[:arguments.count]
    before = connections()
    workers = [Worker(arguments.app_image, i, not arguments.without_digests)
               for i in range(arguments.workers)]

    def sweep(worker, chunk):
        bad = []
        for place in chunk:
            worker.invert(offset + place)
            for mode in MODES:
                faults = worker.start(mode)
                if faults:
                    bad.append(f"byte {place} of the image, {mode}: " + "; ".join(faults))
            worker.invert(offset + place)
        return bad

    chunks = [places[i::len(workers)] for i in range(len(workers))]
    began = time.monotonic()
    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        results = list(pool.map(sweep, workers, chunks))
    bad = [line for result in results for line in result]
    for line in bad:
        print(line)
    for worker in workers:
        shutil.rmtree(worker.folder, ignore_errors=True)
    print(f"{len(places)} bytes x {len(MODES)} starts in {time.monotonic() - began:.0f} s: "
          f"{sum(worker.refused for worker in workers)} refused as damaged, "
          f"{len(bad)} did not end as a damaged AppImage should; FUSE connections "
          f"{before} before, {connections()} after")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
