# Putting a finished file in its place: written whole to a temporary file beside it, then renamed,
# so nobody ever sees half of it, and never over a file that appeared in the meantime unless the
# operator asked for it to be replaced.
import ctypes
import errno
import fcntl
import os
import signal
import time

# The draw program's run lock, and how long it waits for a program that is ending.
RUN_LOCK_NAME = ".tirabel.lock"
LOCK_WAIT_SECONDS = 3.0

AT_FDCWD = -100
RENAME_NOREPLACE = 1


def temporary_name(target, tag):
    # The program removes ".NAME.tmp-PID-..." from its folder at start once process PID has gone:
    # what a killed import leaves behind does not stay for good.
    folder, name = os.path.split(target)
    return os.path.join(folder, ".%s.tmp-%d-%s" % (name, os.getpid(), tag))


def write_new_file(path, data):
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_CLOEXEC | os.O_NOFOLLOW, 0o644)
    try:
        view = memoryview(data)
        while view:
            view = view[os.write(fd, view) :]
        os.fsync(fd)
    finally:
        os.close(fd)


def sync_folder(folder):
    # The new name lives only in the folder's cached entry until the folder itself is written.
    try:
        fd = os.open(folder or ".", os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
    except OSError:
        return
    try:
        os.fsync(fd)
    except OSError:
        pass
    finally:
        os.close(fd)


def _renameat2():
    try:
        function = ctypes.CDLL(None, use_errno=True).renameat2
    except (OSError, AttributeError):
        return None
    function.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_uint]
    function.restype = ctypes.c_int
    return function


def rename_without_replacing(source, target):
    """Renames `source` to `target` unless `target` exists; False (source kept) when it does."""
    renameat2 = _renameat2()
    if renameat2 is not None:
        if renameat2(AT_FDCWD, os.fsencode(source), AT_FDCWD, os.fsencode(target), RENAME_NOREPLACE) == 0:
            return True
        err = ctypes.get_errno()
        if err == errno.EEXIST:
            return False
        if err not in (errno.EINVAL, errno.ENOSYS, errno.EOPNOTSUPP):
            raise OSError(err, os.strerror(err), target)
    # A file system without that rename: a second hard link fails the same way on a taken name.
    try:
        os.link(source, target)
    except FileExistsError:
        return False
    except OSError as error:
        if error.errno not in (errno.EPERM, errno.EOPNOTSUPP, errno.EMLINK):
            raise
        # Neither (a FAT stick). The folder's run lock is ours, so no import of ours and no draw
        # can come in between the look and the rename.
        if os.path.lexists(target):
            return False
        os.rename(source, target)
        return True
    os.unlink(source)
    return True


class FolderBusy(Exception):
    """The draw program holds the folder; args: its process number and executable, if known."""


def _lock_holder(fd):
    st = os.fstat(fd)
    key = "%02x:%02x:%d" % (os.major(st.st_dev), os.minor(st.st_dev), st.st_ino)
    try:
        with open("/proc/locks", encoding="ascii", errors="replace") as locks:
            for line in locks:
                fields = line.split()
                if len(fields) >= 6 and fields[1] == "FLOCK" and fields[5] == key:
                    pid = int(fields[4])
                    try:
                        return pid, os.readlink("/proc/%d/exe" % pid)
                    except OSError:
                        return pid, None
    except (OSError, ValueError):
        pass
    return None, None


def lock_folder(folder):
    """Takes the folder's run lock, as the draw program does at start, waiting a little for one
    that is ending. Returns its descriptor (closing it lets go), None where no lock can be had
    (a read-only folder without the file); FolderBusy while a draw runs there."""
    path = os.path.join(folder, RUN_LOCK_NAME)
    try:
        fd = os.open(path, os.O_RDWR | os.O_CREAT | os.O_CLOEXEC | os.O_NOFOLLOW, 0o644)
    except OSError:
        try:
            fd = os.open(path, os.O_RDONLY | os.O_CLOEXEC | os.O_NOFOLLOW)
        except OSError:
            return None
    deadline = time.monotonic() + LOCK_WAIT_SECONDS
    while True:
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return fd
        except BlockingIOError:
            pass
        except OSError:
            os.close(fd)
            return None
        if time.monotonic() >= deadline:
            break
        time.sleep(0.05)
    holder = _lock_holder(fd)
    os.close(fd)
    raise FolderBusy(*holder)


def made_folders(folder):
    """Makes `folder` with its missing parents; returns those it made, deepest first."""
    made = []
    path = os.path.abspath(folder)
    while not os.path.lexists(path):
        made.append(path)
        parent = os.path.dirname(path)
        if parent == path:
            break
        path = parent
    os.makedirs(folder, exist_ok=True)
    return made


def remove_quietly(path):
    try:
        os.unlink(path)
    except OSError:
        pass


# Signals that end an import; held back while the new file takes its name, so that what the
# exit status says (written or not) is what happened.
ENDING_SIGNALS = {signal.SIGINT, signal.SIGTERM, signal.SIGHUP}
# The files place() has put in place in this process, for an interrupted run to tell.
placed = []


def place(data, target, replace, event_folder):
    """Writes `data` as `target`: a temporary file beside it, renamed once it is on the disk.
    An existing `target` is replaced only when `replace`; False when one was there. In an
    `event_folder` the draw program's run lock is taken for the rename, and a running draw
    refuses it (FolderBusy). A missing folder is made, and removed again when nothing was
    written; OSError when writing fails. Nothing of ours is left behind on any way out but a
    kill."""
    folder = os.path.dirname(target) or "."
    made = made_folders(folder)
    temp = temporary_name(target, "new")
    lock = None
    done = False
    try:
        write_new_file(temp, data)
        if event_folder:
            lock = lock_folder(folder)
        signal.pthread_sigmask(signal.SIG_BLOCK, ENDING_SIGNALS)
        try:
            if replace:
                os.replace(temp, target)
                done = True
            else:
                done = rename_without_replacing(temp, target)
            if done:
                placed.append(target)
        finally:
            signal.pthread_sigmask(signal.SIG_UNBLOCK, ENDING_SIGNALS)
        if done:
            sync_folder(folder)
        return done
    finally:
        if lock is not None:
            os.close(lock)
        if not done:
            remove_quietly(temp)
            if made:
                remove_quietly(os.path.join(folder, RUN_LOCK_NAME))
            for path in made:
                try:
                    os.rmdir(path)
                except OSError:
                    break
