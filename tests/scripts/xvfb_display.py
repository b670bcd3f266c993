"""A private X server for the window tests.

The server picks a free display number itself (-displayfd), so tests that
start servers at the same moment never race for one, and `start` returns
only once the server answers a client's connection setup.
"""
import os
import socket
import struct
import subprocess
import time


def start(screen="1280x1024x24"):
    """Starts Xvfb; returns (process, display) with display like ":3"."""
    read_fd, write_fd = os.pipe()
    # -noreset: an X server resets when its last client leaves, and the game
    # probes the display (connect, disconnect) just before opening its
    # window, which then could meet the server mid-reset.
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen,
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_fd, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_fd)
    display = number.decode().strip()
    if not display:
        xvfb.kill()
        raise RuntimeError("Xvfb did not start")
    _wait_for_clients(display)
    return xvfb, ":" + display


def stop(xvfb):
    xvfb.terminate()
    try:
        xvfb.wait(timeout=10)
    except subprocess.TimeoutExpired:
        xvfb.kill()
        xvfb.wait()


def _wait_for_clients(display, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        try:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                s.settimeout(2)
                s.connect("/tmp/.X11-unix/X" + display)
                s.sendall(struct.pack("<cxHHHHxx", b"l", 11, 0, 0, 0))
                if s.recv(1) == b"\x01":
                    return
        except OSError:
            pass
        time.sleep(0.2)
    raise RuntimeError("Xvfb on :%s never accepted a client" % display)
