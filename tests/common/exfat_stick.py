"""An exFAT stick for tests: an image file on a loop device, formatted with
mkfs.exfat and mounted through FUSE with the execute bits masked
(fmask=0111), as desktops mount such sticks. Needs root, /dev/fuse, a free
loop device and the tools of exfatprogs and exfat-fuse; skip_reason() says
which is missing.

    stick = Stick(scratch, 64 * 1024 * 1024)
    try:
        stick.mount()
        ... stick.mount_point ...
    finally:
        stick.close()
"""
import os
import shutil
import subprocess

TOOLS = ("losetup", "mkfs.exfat", "mount.exfat-fuse")


def skip_reason():
    if os.geteuid() != 0:
        return "not root (loop devices and mounts need it)"
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        return f"{', '.join(missing)} missing (scripts/packages.txt installs them)"
    probe = subprocess.run(["losetup", "-f"], capture_output=True, text=True)
    if probe.returncode != 0:
        return f"no free loop device ({probe.stderr.strip()})"
    return None


class Stick:
    """An exFAT image on a loop device, mounted at a folder; Close always
    unmounts it and lets the loop device go."""

    def __init__(self, scratch, size):
        self.image = scratch / "stick.img"
        self.mount_point = scratch / "stick"
        self.mount_point.mkdir()
        with open(self.image, "wb") as image:
            image.truncate(size)
        self.loop = None
        self.mounted = False
        subprocess.run(["mkfs.exfat", "-L", "STICK", str(self.image)], check=True, capture_output=True)
        self.loop = subprocess.run(["losetup", "-f", "--show", str(self.image)], check=True, capture_output=True,
                                   text=True).stdout.strip()

    def mount(self):
        subprocess.run(["mount.exfat-fuse", "-o", "fmask=0111", self.loop, str(self.mount_point)], check=True,
                       capture_output=True)
        self.mounted = True

    def unmount(self):
        if self.mounted:
            subprocess.run(["umount", str(self.mount_point)], check=True)
            self.mounted = False

    def close(self):
        if self.mounted:
            if subprocess.run(["umount", str(self.mount_point)]).returncode != 0:
                subprocess.run(["umount", "-l", str(self.mount_point)])
            self.mounted = False
        if self.loop:
            subprocess.run(["losetup", "-d", self.loop])
            self.loop = None
