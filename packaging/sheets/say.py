# What the sheet tools tell the operator: one Chinese line each, "tirabel: " first, like the
# launcher's own. Written straight to the descriptor, unbuffered: a closed standard output or a
# reader that went away (`| head`) loses the line and nothing else, and Python has no buffer left
# to complain about at exit.
import os

PREFIX = "tirabel: "


class Refusal(Exception):
    """Ends the command with this Chinese line on standard error, nothing written."""


def _write(fd, text):
    data = (PREFIX + text + "\n").encode("utf-8", "replace")
    try:
        while data:
            data = data[os.write(fd, data) :]
    except OSError:
        pass


def say(text):
    _write(1, text)


def complain(text):
    _write(2, text)


def guard_standard_descriptors():
    # A descriptor 0, 1 or 2 that was closed would be handed to the next file we open, and our
    # messages would then be written into the participant list. /dev/null takes their place.
    for fd in (0, 1, 2):
        try:
            os.fstat(fd)
        except OSError:
            null = os.open(os.devnull, os.O_RDWR)
            if null != fd:
                os.dup2(null, fd)
                os.close(null)
