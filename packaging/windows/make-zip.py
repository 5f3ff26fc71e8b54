#!/usr/bin/env python3
"""Packs FOLDER into ZIP for Windows: make-zip.py FOLDER ZIP STAMP. The names are UTF-8 with the
zip's UTF-8 flag set, which Windows' own unzipping reads (without the flag it takes Chinese names
in the system's code page and garbles them: 抽奖号码库.txt would no longer be found). The
entries are sorted and dated STAMP (seconds since 1970), so one source gives one zip."""
import os
import sys
import time
import zipfile


def main():
    folder, out, stamp = sys.argv[1], sys.argv[2], int(sys.argv[3])
    base = os.path.dirname(os.path.abspath(folder))
    files = []
    for parent, _, names in os.walk(folder):
        files += [os.path.join(parent, name) for name in names]
    date = time.gmtime(max(stamp, 315532800))[:6]  # zip dates begin in 1980
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for path in sorted(files, key=lambda p: os.path.relpath(p, base).encode()):
            info = zipfile.ZipInfo(os.path.relpath(path, base).replace(os.sep, "/"), date)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(path, "rb") as f:
                z.writestr(info, f.read())


if __name__ == "__main__":
    main()
