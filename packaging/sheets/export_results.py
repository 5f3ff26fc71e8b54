# tirabel --export FILE: the event folder's winners as a sheet for the office: .xlsx, or .csv in
# UTF-8 with a byte-order mark (which Excel and WPS open right, where the results file itself,
# GBK text, opens as one column of garbled characters on a UTF-8 system).
#
# The results file has a line per winner, "ENTRY  ------  LEVEL", in the order of drawing, and
# after a winner who gave the prize up the note "(上一个中奖人放弃)". A row a winner: the entry's
# own fields (the list's columns, split at its tabs), the level, the place in the order of
# drawing, and a remark. A forfeited winner keeps the row, marked 放弃 in the remark: the office
# hands out prizes from this sheet and must see that the prize went elsewhere, and a name drawn
# on stage that is missing from the record would raise the question whether the draw was fair.
import csv
import io
import os
import re

import files
from import_list import LIST_LIMIT
from say import Refusal, say

RESULTS_NAME = "抽奖结果.txt"
SEPARATOR = "  ------  "
FORFEIT_NOTE = "(上一个中奖人放弃)"
FORFEIT_MARK = "放弃"
SHEET_TITLE = "抽奖结果"

# Characters an .xlsx cannot hold (XML 1.0 has no place for most controls).
_NOT_IN_XML = re.compile(r"[\x00-\x08\x0b\x0c\x0e-\x1f\ud800-\udfff\ufffe\uffff]")
# A CSV cell beginning with one of these is a formula to Excel: a list entry "=HYPERLINK(...)"
# would run when the office opens the file. An apostrophe before it keeps it text.
_FORMULA_START = ("=", "+", "-", "@", "\t", "\r")


def read_winners(data):
    """[(fields, level, forfeited)] from the results file's bytes, in the order of drawing."""
    winners = []
    standing = []  # indexes of winners not yet given up, the latest last
    for line in data.decode("gb18030", "replace").replace("\r\n", "\n").split("\n"):
        if line.strip() == FORFEIT_NOTE:
            # The note follows the winner it takes back: the latest one still standing.
            if standing:
                winners[standing.pop()][2] = True
            continue
        if not line:
            continue
        entry, separator, level = line.rpartition(SEPARATOR)
        if not separator:
            entry, level = line, ""  # a line written by hand: kept, with no level
        winners.append([entry.split("\t"), level, False])
        standing.append(len(winners) - 1)
    return winners


def header(width):
    fields = ["中奖人"] if width == 1 else ["名单第%d列" % (n + 1) for n in range(width)]
    return fields + ["奖项", "抽取顺序", "备注"]


def rows(winners):
    width = max(len(fields) for fields, _, _ in winners)
    yield header(width)
    for order, (fields, level, forfeited) in enumerate(winners, 1):
        yield fields + [""] * (width - len(fields)) + [level, order, FORFEIT_MARK if forfeited else ""]


def xlsx_bytes(winners):
    try:
        from openpyxl import Workbook
        from openpyxl.cell import WriteOnlyCell
        from openpyxl.utils import get_column_letter
    except ImportError:
        raise Refusal("导出 .xlsx 文件需要软件包 python3-openpyxl：sudo apt install python3-openpyxl")
    book = Workbook(write_only=True)
    sheet = book.create_sheet(SHEET_TITLE)
    table = list(rows(winners))
    # Wide enough for the longest text of each column (a Chinese character takes two).
    for n in range(len(table[0])):
        longest = max(sum(2 if ord(ch) > 0x2E7F else 1 for ch in str(r[n])) for r in table)
        sheet.column_dimensions[get_column_letter(n + 1)].width = min(max(longest + 2, 8), 60)
    for r in table:
        cells = []
        for value in r:
            if isinstance(value, str):
                cell = WriteOnlyCell(sheet, value=_NOT_IN_XML.sub(" ", value))
                # Text stays text: an entry such as "=1+1" or "0012" is not a formula or a number.
                cell.data_type = "s"
            else:
                cell = WriteOnlyCell(sheet, value=value)
            cells.append(cell)
        sheet.append(cells)
    out = io.BytesIO()
    book.save(out)
    return out.getvalue()


def csv_bytes(winners):
    out = io.StringIO()
    writer = csv.writer(out, lineterminator="\r\n")
    for r in rows(winners):
        writer.writerow(["'" + v if isinstance(v, str) and v.startswith(_FORMULA_START) else v for v in r])
    return out.getvalue().encode("utf-8-sig")


def run(output, folder, replace):
    kind = os.path.splitext(output)[1].lower()
    if kind not in (".xlsx", ".csv"):
        raise Refusal("只能导出为 .xlsx 或 .csv 文件：“%s”" % output)
    results = os.path.join(folder, RESULTS_NAME)
    if not os.path.isfile(results):
        raise Refusal("“%s”里没有抽奖结果（%s），没有导出" % (folder, RESULTS_NAME))
    if os.path.lexists(output) and not replace:
        raise Refusal("“%s”已经存在，没有改动；要替换它，请加上 --force" % output)
    if os.path.isdir(output):
        raise Refusal("“%s”是一个文件夹，没有导出" % output)
    try:
        with open(results, "rb") as f:
            data = f.read(LIST_LIMIT + 1)
    except OSError:
        raise Refusal("无法读取“%s”，没有导出" % results)
    if len(data) > LIST_LIMIT:
        raise Refusal("“%s”超过了 %d MiB，不是抽奖程序写的结果，没有导出" % (results, LIST_LIMIT >> 20))
    winners = read_winners(data)
    if not winners:
        raise Refusal("“%s”里还没有中奖人，没有导出" % results)
    sheet = xlsx_bytes(winners) if kind == ".xlsx" else csv_bytes(winners)
    try:
        placed = files.place(sheet, output, replace, event_folder=False)
    except OSError:
        raise Refusal("无法写入“%s”（文件夹只读或磁盘已满？），没有导出" % output)
    if not placed:
        raise Refusal("“%s”刚刚被别人写入了，没有改动；要替换它，请加上 --force" % output)
    given_up = sum(1 for _, _, forfeited in winners if forfeited)
    say(
        "把 %d 名中奖人导出到了“%s”%s"
        % (len(winners), output, "（其中 %d 名放弃了奖项，备注栏写着“放弃”）" % given_up if given_up else "")
    )
