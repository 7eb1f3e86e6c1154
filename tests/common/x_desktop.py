"""What the tests that drive real programs on an X server of their own share:
waiting, checking, xdotool, starting Xvfb and ending the processes started."""

import filecmp
import os
import subprocess
import time

# The exit code that CTest takes for a skipped test.
SKIPPED = 77
# Waits for windows and processes; generous, as the machine may be busy.
PATIENCE = 60


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def wait_for(probe, what, patience=PATIENCE):
    deadline = time.monotonic() + patience
    while time.monotonic() < deadline:
        answer = probe()
        if answer:
            return answer
        time.sleep(0.1)
    raise Failure("gave up waiting for " + what)


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


def visible_windows(name):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True, text=True)
    return [int(w) for w in found.stdout.split()]


def start_xvfb(env, processes, size=(1280, 1024)):
    """Starts Xvfb on a free display and sets DISPLAY in env and here; False when it cannot start."""
    read, write = os.pipe()
    try:
        server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % size,
                                   "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
    except OSError:
        os.close(write)
        os.close(read)
        return False
    os.close(write)
    processes.append(server)
    with os.fdopen(read) as answer:
        display = answer.readline().strip()
    if not display:
        return False
    env["DISPLAY"] = ":" + display
    os.environ["DISPLAY"] = env["DISPLAY"]
    return True


def stop(processes):
    """Ends the processes still running, the last started first."""
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(PATIENCE)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def same_tree(copied, stored):
    """True when the two folders hold the same names and the same bytes, at every depth."""
    comparison = filecmp.dircmp(copied, stored)
    if comparison.left_only or comparison.right_only or comparison.funny_files:
        return False
    if filecmp.cmpfiles(copied, stored, comparison.common_files, shallow=False)[1:] != ([], []):
        return False
    return all(same_tree(os.path.join(copied, sub), os.path.join(stored, sub)) for sub in comparison.common_dirs)
