# tirabel --import FILE: the event folder's participant list from a spreadsheet, exactly as the
# draw program will read it: what the import reports is what the draw uses.
#
# The sheet is read in a converter process of its own (read_sheet.py) under a memory and a time
# limit, so a hostile file ends that process and not the machine; it streams rows back, one line
# of tab-joined cell texts each. Here they become the list: GB18030 with CR LF, a row a line,
# no line empty and no byte that the program's list reader treats otherwise (controls are
# spaces by then), the title rows above the table and its header left out, and the whole no
# larger than the program reads.
import json
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import threading

import files
from read_sheet import LIST_LIMIT, TITLE_ROWS, check_zip, reader_for
from say import Refusal, say

# What the converter may take. A sheet of a million rows of three columns (a 19 MB .xlsx) peaks
# at about 250 MB; a shared string table of 256 MiB of short names needs a few times that. A zip
# whose directory lies about its sizes, or XML that expands, would take all the machine has.
MEMORY_LIMIT = 3 << 30
TIME_LIMIT_SECONDS = 300

# The converter's exit statuses. 1 is Python's own for an error it could not handle.
CONVERTER_FAILED = 2
CONVERTER_OUT_OF_MEMORY = 3
CONVERTER_REFUSED = 4  # its Chinese line is on its standard error


def _converter_limits():
    resource.setrlimit(resource.RLIMIT_AS, (MEMORY_LIMIT, MEMORY_LIMIT))
    # A converter whose importer was killed would otherwise read on alone.
    resource.setrlimit(resource.RLIMIT_CPU, (TIME_LIMIT_SECONDS + 10, TIME_LIMIT_SECONDS + 10))


# What the draw program counts as Chinese when it decides whether a list without a byte-order
# mark is UTF-8 (text::profile_utf8).
_PROGRAM_CHINESE = re.compile(
    "[\u2e80-\u9fff\uf900-\ufaff\ufe30-\ufe4f\uff00-\uffef\u2000-\u206f\U00020000-\U0003ffff]"
)


def read_by_the_program_as_utf8(data):
    """Whether the draw program would take these bytes for UTF-8: it reads a list without a
    byte-order mark as UTF-8 when it is valid UTF-8 whose non-ASCII characters are nine in ten
    Chinese. GB18030 bytes can be that by accident."""
    if data.isascii():
        return False
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return False
    wide = len(text) - len(text.encode("ascii", "ignore"))
    chinese = _PROGRAM_CHINESE.subn("", text)[1]
    return chinese * 10 >= wide * 9


class ListTooLarge(Exception):
    """The list passed LIST_LIMIT; args: its entries and bytes so far."""


class ListBuilder:
    """Takes rows (lists of non-empty cell texts) and makes the list's bytes. Rows of one cell
    above the first wider row are titles (at most TITLE_ROWS of them); the table's first row is
    its header, left out unless `keep_header`. ListTooLarge as soon as it passes LIST_LIMIT."""

    def __init__(self, keep_header):
        self.keep_header = keep_header
        self.data = bytearray()
        self.size = 0
        self.count = 0
        self.first = None
        self.titles = []
        self.header = None
        self.pending = []  # the first rows, until it is clear which are titles
        self.settled = False

    def add(self, cells):
        if self.settled:
            self._put(cells)
            return
        self.pending.append(cells)
        if len(cells) >= 2 or len(self.pending) > TITLE_ROWS:
            self._settle()

    def finish(self):
        if not self.settled:
            self._settle()

    def _settle(self):
        self.settled = True
        rows, self.pending = self.pending, []
        if not rows:
            return
        if len(rows[-1]) >= 2:
            self.titles = ["\t".join(r) for r in rows[:-1]]
            rows = rows[-1:]
        if not self.keep_header:
            self.header = "\t".join(rows[0])
            rows = rows[1:]
        for r in rows:
            self._put(r)

    def _put(self, cells):
        text = "\t".join(cells)
        # ASCII is itself in GB18030, and encodes a hundred times faster.
        line = (text.encode("ascii") if text.isascii() else text.encode("gb18030", "replace")) + b"\r\n"
        self.size += len(line)
        self.count += 1
        if self.size > LIST_LIMIT:
            raise ListTooLarge(self.count, self.size)
        self.data += line
        if self.first is None:
            self.first = text

    def list_bytes(self):
        if self.data.startswith(b"\xef\xbb\xbf") or read_by_the_program_as_utf8(self.data):
            # Rare: the program would misread these GB18030 bytes (锘开 begins with EF BB BF, a
            # UTF-8 byte-order mark to the program). The same text in UTF-8 with a byte-order mark
            # is read as written.
            return b"\xef\xbb\xbf" + bytes(self.data).decode("gb18030").encode("utf-8")
        return self.data


def _too_large(source, passed):
    entries, size = passed.args
    return Refusal(
        "“%s”的表格太大：名单读到第 %d 条已有 %d 字节，超过了抽奖程序能读的 %d 字节（%d MiB），没有导入；"
        "请把名单分成几份" % (source, entries, size, LIST_LIMIT, LIST_LIMIT >> 20)
    )


def convert(source, builder):
    """Runs the converter on `source` and feeds its rows to `builder`; returns its notes."""
    errors = tempfile.TemporaryFile()
    here = os.path.dirname(os.path.abspath(__file__))
    command = [sys.executable, "-B", "-E", "-s", here, "convert", source]
    process = subprocess.Popen(
        command,
        stdin=subprocess.DEVNULL,
        stdout=subprocess.PIPE,
        stderr=errors,
        preexec_fn=_converter_limits,
    )
    timed_out = threading.Event()

    def stop():
        timed_out.set()
        process.kill()

    timer = threading.Timer(TIME_LIMIT_SECONDS, stop)
    timer.start()
    notes = None
    try:
        for line in process.stdout:
            if line.startswith(b"\0"):
                notes = json.loads(line[1:])
            else:
                builder.add(line.rstrip(b"\n").decode("utf-8").split("\t"))
    except ListTooLarge as passed:
        # The rest of the sheet is not read: the converter ends here.
        raise _too_large(source, passed)
    finally:
        timer.cancel()
        if notes is None:
            process.kill()
        process.stdout.close()
        status = process.wait()
    if timed_out.is_set():
        raise Refusal("读取“%s”用了 %d 秒还没有读完，没有导入" % (source, TIME_LIMIT_SECONDS))
    if status == CONVERTER_REFUSED:
        errors.seek(0)
        raise Refusal(errors.read().decode("utf-8", "replace").strip())
    if status == CONVERTER_OUT_OF_MEMORY or status < 0:
        raise Refusal(
            "读取“%s”需要的内存超过了 %d MiB（文件太大，或者是恶意构造的），没有导入" % (source, MEMORY_LIMIT >> 20)
        )
    if status != 0 or notes is None:
        raise Refusal("无法读取“%s”：文件已损坏，或者不是它的扩展名所说的格式，没有导入" % source)
    try:
        builder.finish()
    except ListTooLarge as passed:
        raise _too_large(source, passed)
    return notes


def shortened(text, most=100):
    return text if len(text) <= most else text[:most] + "……"


def tell(source, target, builder, notes):
    say("从“%s”导入了 %d 条名单，写入“%s”。第一条：%s" % (source, builder.count, target, shortened(builder.first)))
    if notes["hidden_sheets"]:
        say("跳过了隐藏的工作表“%s”，导入的是“%s”" % ("”“".join(notes["hidden_sheets"]), notes["sheet"]))
    if notes["encoding"]:
        say("按 %s 编码读取，各列以%s分隔" % (notes["encoding"], notes["delimiter"]))
    for title in builder.titles:
        say("标题行没有算在名单里：%s" % shortened(title))
    if builder.header is not None:
        say("表头没有算在名单里：%s" % shortened(builder.header))
    if notes["hidden_rows"]:
        say("隐藏的（或筛选掉的）%d 行没有导入" % notes["hidden_rows"])
    if notes["hidden_columns"]:
        say("隐藏的 %d 列没有导入" % notes["hidden_columns"])
    if notes["controls"]:
        say("名单里的 %d 个控制字符（如 NUL、Ctrl-Z）换成了空格" % notes["controls"])
    tell_formulas(notes, say)


def tell_formulas(notes, out):
    for column, cells in sorted(notes["formula_columns"].items(), key=lambda c: (len(c[0]), c[0])):
        out(
            "第 %s 列有 %d 个公式没有保存计算结果，导入的是空格子；用 Excel 或 WPS 打开这个文件并保存一次，就会有结果"
            % (column, cells)
        )


def run(source, target, keep_header, replace):
    if reader_for(source) is None:
        raise Refusal("只能导入 .xlsx、.xls 或 .csv 文件：“%s”" % source)
    if not os.path.isfile(source):
        raise Refusal("找不到名单文件“%s”" % source)
    if os.path.lexists(target) and not replace:
        raise Refusal("“%s”已经存在，没有改动；要用新名单替换它，请加上 --force" % target)
    if source.lower().endswith(".xlsx"):
        check_zip(source)

    builder = ListBuilder(keep_header)
    notes = convert(source, builder)
    if builder.count == 0:
        if notes["formula_columns"]:
            messages = []
            tell_formulas(notes, messages.append)
            raise Refusal("；".join(messages) + "。没有导入")
        raise Refusal("“%s”的第一张工作表里没有名单（表头下面是空的），没有导入" % source)
    data = builder.list_bytes()
    if len(data) > LIST_LIMIT:
        raise Refusal(
            "名单有 %d 字节，超过了抽奖程序能读的 %d 字节（%d MiB），没有导入；请把名单分成几份"
            % (len(data), LIST_LIMIT, LIST_LIMIT >> 20)
        )
    try:
        placed = files.place(data, target, replace, event_folder=True)
    except files.FolderBusy as busy:
        pid, program = busy.args
        who = "（%s，进程号 %d）" % (program or "抽奖程序", pid) if pid else ""
        raise Refusal(
            "“%s”所在的文件夹里正在抽奖%s，名单没有改动；正在进行的抽奖不会用新名单，请先退出抽奖程序再导入"
            % (target, who)
        )
    except OSError:
        raise Refusal("无法写入“%s”（文件夹只读或磁盘已满？），没有导入" % target)
    if not placed:
        raise Refusal("“%s”刚刚被别人写入了，没有改动；要用新名单替换它，请加上 --force" % target)
    tell(source, target, builder, notes)
