#!/usr/bin/python3
# tirabel --import FILE: makes an event folder's participant list from a spreadsheet.
#
# Usage (from the launcher): tirabel-import FILE LIST [--no-header] [--force]
#   FILE  a .xlsx, .xls or .csv file; only its first sheet counts
#   LIST  the participant list to write (抽奖号码库.txt in the event folder)
#
# Each row with a non-empty cell becomes one line: its non-empty cells joined by a tab, the way
# a sheet saved as "Unicode text" reads. The first such row is the sheet's header and is left
# out unless --no-header is given, so no column title can win a prize. The list is written in
# GB18030 with CR LF, to a new file renamed over the name, and an existing list is replaced only
# with --force. The formats are read by Debian's own converters: xlsx2csv for .xlsx, xlrd for
# .xls, Python's csv module for .csv. Every message is Chinese; any failure exits 1 and writes
# nothing.
import csv
import io
import os
import subprocess
import sys

SAY = "tirabel: "


def fail(message):
    sys.stderr.write(SAY + message + "\n")
    sys.exit(1)


def cell_text(value):
    # Spreadsheets keep whole numbers (ticket numbers) as floats: 1001.0 is 1001.
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value).strip()


def csv_rows(text):
    try:
        dialect = csv.Sniffer().sniff(text[:4096], delimiters=",;\t")
    except csv.Error:
        dialect = csv.excel
    return list(csv.reader(io.StringIO(text), dialect))


def read_xlsx(path):
    try:
        done = subprocess.run(["xlsx2csv", "--sheet", "1", path], capture_output=True, timeout=120)
    except FileNotFoundError:
        fail("导入 .xlsx 文件需要软件包 xlsx2csv：sudo apt install xlsx2csv")
    except subprocess.TimeoutExpired:
        fail("读取“%s”用时太久，没有导入" % path)
    if done.returncode != 0:
        raise ValueError("xlsx2csv failed")
    return list(csv.reader(io.StringIO(done.stdout.decode("utf-8"))))


def read_xls(path):
    try:
        import xlrd
    except ImportError:
        fail("导入 .xls 文件需要软件包 python3-xlrd：sudo apt install python3-xlrd")
    book = xlrd.open_workbook(path, on_demand=True)
    sheet = book.sheet_by_index(0)
    return [[sheet.cell_value(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]


def read_csv(path):
    with open(path, "rb") as f:
        data = f.read()
    # Excel's "CSV UTF-8" starts with a byte-order mark; older CSVs of Chinese Excel are GB18030.
    for encoding in ("utf-8-sig", "gb18030"):
        try:
            return csv_rows(data.decode(encoding))
        except UnicodeDecodeError:
            continue
    raise ValueError("not text")


def main(argv):
    if len(argv) < 2:
        fail("用法：tirabel --import 名单文件 [--no-header] [--force] [文件夹]")
    source, target = argv[0], argv[1]
    flags = set(argv[2:])
    readers = {".xlsx": read_xlsx, ".xls": read_xls, ".csv": read_csv}
    reader = readers.get(os.path.splitext(source)[1].lower())
    if reader is None:
        fail("只能导入 .xlsx、.xls 或 .csv 文件：“%s”" % source)
    if not os.path.isfile(source):
        fail("找不到名单文件“%s”" % source)
    if os.path.lexists(target) and "--force" not in flags:
        fail("“%s”已经存在，没有改动；要用新名单替换它，请加上 --force" % target)

    try:
        rows = reader(source)
    except Exception:  # fail() inside a reader exits with its own message: not an Exception
        fail("无法读取“%s”：文件已损坏，或者不是它的扩展名所说的格式，没有导入" % source)

    entries = []
    for row in rows:
        cells = [cell_text(v) for v in row]
        # A cell's own line breaks and tabs would split the entry: they become spaces.
        cells = [" ".join(c.split()) for c in cells if c.strip()]
        if cells:
            entries.append("\t".join(cells))
    if "--no-header" not in flags:
        entries = entries[1:]
    if not entries:
        fail("“%s”的第一张工作表里没有名单（表头下面是空的），没有导入" % source)

    data = "".join(e + "\r\n" for e in entries).encode("gb18030")
    folder, name = os.path.split(target)
    temp = os.path.join(folder, ".%s.import.%d" % (name, os.getpid()))
    try:
        os.makedirs(folder or ".", exist_ok=True)
        with open(temp, "xb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.replace(temp, target)
    except OSError:
        try:
            os.unlink(temp)
        except OSError:
            pass
        fail("无法写入“%s”（文件夹只读或磁盘已满？），没有导入" % target)
    sys.stdout.write(
        SAY + "从“%s”导入了 %d 条名单，写入“%s”。第一条：%s\n" % (source, len(entries), target, entries[0])
    )


if __name__ == "__main__":
    main(sys.argv[1:])
