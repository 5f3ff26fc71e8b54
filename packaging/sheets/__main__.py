# The spreadsheet side of the launcher: tirabel --import and tirabel --export.
#
#   sheets import FILE LIST [--no-header] [--force]   a participant list from a sheet
#   sheets export FILE FOLDER [--force]               FOLDER's winners as a sheet
#   sheets convert FILE                               (the importer's converter process)
#
# Every message is one Chinese line; exit status 0 when the file was written, 1 when not
# (refused, failed or interrupted), and never a Python traceback.
import json
import os
import signal
import sys
import warnings

from say import Refusal, complain, guard_standard_descriptors, say


class Interrupted(Exception):
    pass


def _interrupt(signum, frame):
    raise Interrupted()


def convert(path):
    # Ctrl-C reaches the whole group: the converter just ends, the importer speaks.
    signal.signal(signal.SIGINT, signal.SIG_DFL)
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    warnings.simplefilter("ignore")
    import import_list
    import read_sheet

    notes = read_sheet.Notes()
    out = os.fdopen(1, "wb", buffering=1 << 16)
    try:
        for row in read_sheet.within_limit(path, read_sheet.reader_for(path)(path, notes)):
            if row:
                out.write("\t".join(row).encode("utf-8") + b"\n")
        out.write(b"\0" + json.dumps(notes.as_dict()).encode("ascii") + b"\n")
        out.flush()
    except Refusal as refusal:
        os.write(2, str(refusal).encode("utf-8"))
        os._exit(import_list.CONVERTER_REFUSED)
    except MemoryError:
        os._exit(import_list.CONVERTER_OUT_OF_MEMORY)
    except Exception as error:
        # libxml2 says so in its own words when an allocation fails.
        out_of_memory = "memory" in str(error).lower()
        os._exit(import_list.CONVERTER_OUT_OF_MEMORY if out_of_memory else import_list.CONVERTER_FAILED)
    os._exit(0)


def main(argv):
    guard_standard_descriptors()
    if argv[:1] == ["convert"] and len(argv) == 2:
        convert(argv[1])
    for ending in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(ending, _interrupt)
    warnings.simplefilter("ignore")
    import files

    flags = {a for a in argv[3:] if a.startswith("--")}
    try:
        if len(argv) < 3 or argv[0] not in ("import", "export") or flags - {"--no-header", "--force"}:
            raise Refusal(
                "用法：tirabel --import 名单文件 [--no-header] [--force] [文件夹]；"
                "tirabel --export 文件.xlsx|文件.csv [--force] [文件夹]"
            )
        if argv[0] == "import":
            import import_list

            import_list.run(argv[1], argv[2], "--no-header" in flags, "--force" in flags)
        else:
            import export_results

            export_results.run(argv[1], argv[2], "--force" in flags)
        return 0
    except Refusal as refusal:
        complain(str(refusal))
    except Interrupted:
        if files.placed:
            say("“%s”已经写好了" % files.placed[-1])
            return 0
        complain("被中断了，没有写入任何文件")
    except Exception:
        if files.placed:
            return 0
        complain("出了意外的错误，没有写入任何文件")
    return 1


if __name__ == "__main__":
    # Nothing is buffered (say.py writes straight to the descriptors): ending here leaves no
    # shutdown in which a late signal or a closed pipe could still speak.
    os._exit(main(sys.argv[1:]))
