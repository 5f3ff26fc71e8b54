# Reading a spreadsheet as the office sees it: the first visible sheet, its visible rows and
# columns, each cell as the text it shows. Runs in the converter process, under the limits the
# importer sets (read_sheet.convert); yields rows as lists of the non-empty cell texts.
import bisect
import codecs
import csv
import io
import os
import re
import zipfile

from cell_text import format_number, format_text, unescape
from say import Refusal

# A cell's own line breaks and tabs would split the entry: each becomes a space, as the cell's
# wrapping shows it. Other control characters (NUL, Ctrl-Z, ...) would cut or garble the entry in
# the draw: they become spaces too, and are counted for the operator.
_LINE_BREAKS = re.compile(r"\r\n|[\r\n\t\u2028\u2029]")
_CONTROLS = re.compile(r"[\x00-\x1f\x7f-\x9f]")
# Half of a UTF-16 pair has no character: the list can only say "?".
_SURROGATES = re.compile(r"[\ud800-\udfff]")
_NEEDS_CLEANING = re.compile(r"[\x00-\x1f\x7f-\x9f\u2028\u2029\ud800-\udfff]")
# A cell of nothing the screen would show is an empty cell, and a row of such cells no entry: the
# rows of tabs that "Unicode text" leaves, cells of spaces, full-width spaces (U+3000) or
# no-break spaces. Blank are the characters Python counts as white space (str.isspace: tab, line
# feed and the other C0 separators, space, U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028,
# U+2029, U+202F, U+205F, U+3000) and those Unicode says a font draws as nothing
# (Default_Ignorable_Code_Point: soft hyphen, zero-width spaces and joiners, direction marks,
# the byte-order mark U+FEFF, variation selectors, Hangul fillers, tags).
_VISIBLE = re.compile(
    "[^\\s\u00ad\u034f\u061c\u115f\u1160\u17b4\u17b5\u180b-\u180f\u200b-\u200f\u202a-\u202e"
    "\u2060-\u206f\u3164\ufe00-\ufe0f\ufeff\uffa0\ufff0-\ufff8\U0001bca0-\U0001bca3"
    "\U0001d173-\U0001d17a\U000e0000-\U000e0fff]"
)


class Notes:
    """What the operator should hear about besides the entries."""

    def __init__(self):
        self.sheet = None
        self.hidden_sheets = []
        self.hidden_rows = 0
        self.hidden_columns = 0
        self.controls = 0
        self.formula_columns = {}  # column name: cells whose formula has no saved value
        self.encoding = None
        self.delimiter = None

    def as_dict(self):
        return dict(self.__dict__)


def clean(text, notes):
    text = str(text)
    if _NEEDS_CLEANING.search(text):
        text = _LINE_BREAKS.sub(" ", text)
        text, n = _CONTROLS.subn(" ", text)
        notes.controls += n
        text = _SURROGATES.sub("?", text)
    text = text.strip()
    return text if _VISIBLE.search(text) else ""


def _column_name(index):
    name = ""
    while index > 0:
        index, rest = divmod(index - 1, 26)
        name = chr(ord("A") + rest) + name
    return name


# The most the draw program reads of a participant list (kListLimit in src/store/file_io.h); a
# longer list would leave its pool empty. The package tests import a list of exactly this size
# and one a byte longer, so the two numbers cannot part.
LIST_LIMIT = 256 * 1024 * 1024
# Title lines a sheet may have above its table (import_list.py looks for as many).
TITLE_ROWS = 3


def too_large(path, size):
    return Refusal(
        "“%s”的表格太大：名单至少有 %d 字节，超过了抽奖程序能读的 %d 字节（%d MiB），没有导入；请把名单分成几份"
        % (path, size, LIST_LIMIT, LIST_LIMIT >> 20)
    )


def within_limit(path, rows):
    """Passes `rows` on until what they make is surely past LIST_LIMIT, and refuses the sheet
    then, however much of it is left: a small file can make a huge list (every cell of 300,000
    naming one long shared string), and reading it all would take minutes to say no. A line is at
    least a byte a character, its tabs and its CR LF; the first rows may turn out to be titles
    and the header, which the list leaves out, and are not counted."""
    size = 0
    seen = 0
    for row in rows:
        if row:
            seen += 1
            if seen > TITLE_ROWS + 1:
                size += sum(map(len, row)) + len(row) + 1
                if size > LIST_LIMIT:
                    raise too_large(path, size)
        yield row


class RowWidth:
    """The characters of one row so far, for a row that alone passes LIST_LIMIT (thousands of
    cells naming one long string): refused before the row is whole."""

    def __init__(self, path):
        self.path = path
        self.size = 0

    def add(self, text):
        self.size += len(text) + 1
        if self.size > LIST_LIMIT:
            raise too_large(self.path, self.size)


class Merges:
    """The merged areas of a sheet, applied as its rows go past in order. A merged area shows its
    first cell's value over the whole area: a department merged over the three rows of its
    people belongs to each of them, so each row of the area takes the value, in the area's first
    column; across columns it shows once, so a row takes it once. The area's other cells show
    nothing of their own. A row that has nothing of its own but such a value (rows below the
    people of a merged department) is no entry."""

    class Area:
        __slots__ = ("first_row", "first_column", "last_row", "last_column", "text")

        def __init__(self, first_row, first_column, last_row, last_column):
            self.first_row, self.first_column = first_row, first_column
            self.last_row, self.last_column = last_row, last_column
            self.text = None  # the first cell's, once its row has gone past

    def __init__(self, areas):
        """`areas`: (first row, first column, last row, last column), counted from 1."""
        self.waiting = sorted(
            (a for a in areas if a[0] <= a[2] and a[1] <= a[3] and a[:2] != a[2:]), reverse=True
        )
        self.active = []  # the areas the current row is in, by first column
        self.starts = []

    def at_row(self, number):
        """Moves on to row `number`: the areas it is in become the active ones."""
        changed = False
        if self.active and any(a.last_row < number for a in self.active):
            self.active = [a for a in self.active if a.last_row >= number]
            changed = True
        while self.waiting and self.waiting[-1][0] <= number:
            area = Merges.Area(*self.waiting.pop())
            if area.last_row >= number:
                self.active.append(area)
                changed = True
        if changed:
            self.active.sort(key=lambda a: a.first_column)
            self.starts = [a.first_column for a in self.active]

    def area_of(self, column):
        """The active area holding `column` of the current row, or None."""
        if not self.active:
            return None
        at = bisect.bisect_right(self.starts, column) - 1
        if at >= 0 and self.active[at].last_column >= column:
            return self.active[at]
        return None

    def fill(self, number, row, hidden_columns, width):
        """`row`, (column, text) of row `number`'s own cells in column order, with the values of
        the areas over it from rows above."""
        carried = [
            (a.first_column, a.text)
            for a in self.active
            if a.first_row < number and a.text and a.first_column not in hidden_columns
        ]
        if not carried:
            return row
        for _, text in carried:
            width.add(text)
        return sorted(row + carried, key=lambda cell: cell[0])


def _column_number(letters):
    number = 0
    for letter in letters.upper():
        number = number * 26 + ord(letter) - ord("A") + 1
    return number


# <mergeCell ref="B2:B4"/>, with or without a namespace prefix.
_MERGE_CELL = re.compile(
    rb"<(?:[A-Za-z_][\w.-]*:)?mergeCell\s[^>]*?\bref\s*=\s*[\"']"
    rb"([A-Za-z]{1,3})([0-9]{1,7}):([A-Za-z]{1,3})([0-9]{1,7})[\"']"
)


def _merged_areas(stream):
    """The merged areas of a sheet's XML. They come after all its rows, which are read as a
    stream: the XML is looked through for them first, as bytes, which is quick."""
    areas = []
    pending = b""
    while True:
        chunk = stream.read(CHUNK)
        data = pending + chunk
        # A match that starts in the last kilobyte may be cut; it is looked for again with the
        # next chunk.
        keep = max(0, len(data) - 1024) if chunk else len(data)
        if b"mergeCell" in data:
            for m in _MERGE_CELL.finditer(data):
                if m.start() >= keep:
                    break
                c1, r1, c2, r2 = m.groups()
                areas.append((int(r1), _column_number(c1.decode()), int(r2), _column_number(c2.decode())))
        if not chunk:
            return areas
        pending = data[keep:]


# --- .xlsx -------------------------------------------------------------------------------------

# A workbook whose parts unpack beyond these is refused before anything is read. No office list
# comes near: 256 MiB is the participant list's own limit, and XML packs 5 to 20 times.
MEMBER_LIMIT = 256 << 20
RATIO_LIMIT = 200
RATIO_FLOOR = 16 << 20  # small parts may pack as well as they like


def check_zip(path):
    """Reads the zip's central directory only, and refuses a part that would unpack to more than
    MEMBER_LIMIT or that packs beyond what real sheets do (a zip bomb)."""
    try:
        with zipfile.ZipFile(path) as archive:
            members = archive.infolist()
    except (zipfile.BadZipFile, zipfile.LargeZipFile, OSError, ValueError, EOFError):
        return  # the reader says it is damaged
    for m in members:
        if m.file_size > MEMBER_LIMIT:
            raise Refusal(
                "“%s”里的 %s 解压后有 %d MiB，超过了 %d MiB，不像是一份名单（可能是恶意构造的文件），没有导入"
                % (path, m.filename, m.file_size >> 20, MEMBER_LIMIT >> 20)
            )
        if m.file_size > RATIO_FLOOR and m.file_size > RATIO_LIMIT * max(m.compress_size, 1):
            raise Refusal(
                "“%s”里的 %s 压缩了 %d 倍，正常的表格不会这样（可能是恶意构造的文件），没有导入"
                % (path, m.filename, m.file_size // max(m.compress_size, 1))
            )


def _raw_string_table(source):
    # openpyxl's own reader turns "_x005F_" into "_" before we could decode the other escapes,
    # which then can no longer be told from text: the table is read here as the file has it.
    from openpyxl.cell.text import Text
    from openpyxl.xml.constants import SHEET_MAIN_NS
    from openpyxl.xml.functions import iterparse

    tag = "{%s}si" % SHEET_MAIN_NS
    strings = []
    for _, node in iterparse(source):
        if node.tag == tag:
            strings.append(Text.from_tree(node).content)
            node.clear()
    return strings


def rows_xlsx(path, notes):
    try:
        import openpyxl
        import openpyxl.reader.excel
        from openpyxl.styles.numbers import BUILTIN_FORMATS, BUILTIN_FORMATS_MAX_SIZE
        from openpyxl.utils.datetime import MAC_EPOCH, to_excel
        from openpyxl.worksheet._reader import FORMULA_TAG, WorkSheetParser
    except ImportError:
        raise Refusal("导入 .xlsx 文件需要软件包 python3-openpyxl：sudo apt install python3-openpyxl")

    class RowParser(WorkSheetParser):
        # Keeps what the cell had: a formula without a saved value reads as None otherwise.
        def parse_cell(self, element):
            cell = super().parse_cell(element)
            if cell["value"] is None and element.find(FORMULA_TAG) is not None:
                cell["data_type"] = "formula"
            return cell

    openpyxl.reader.excel.read_string_table = _raw_string_table
    # read_only streams the sheet instead of building every cell (a list of 100,000 rows would
    # take gigabytes otherwise), but its rows forget whether they are hidden: the rows are read
    # through openpyxl's own sheet parser, which keeps each row's attributes.
    book = openpyxl.load_workbook(path, read_only=True, data_only=True, keep_links=False)
    sheet = None
    for ws in book.worksheets:
        if ws.sheet_state == "visible":
            sheet = ws
            break
        notes.hidden_sheets.append(ws.title)
    if sheet is None:
        raise Refusal("“%s”里没有可见的工作表，没有导入" % path)
    notes.sheet = sheet.title
    date1904 = book.epoch == MAC_EPOCH
    styles = book._cell_styles
    custom = book._number_formats

    def number_format(style_id):
        format_id = styles[style_id].numFmtId if style_id < len(styles) else 0
        if format_id < BUILTIN_FORMATS_MAX_SIZE:
            return BUILTIN_FORMATS.get(format_id), format_id
        index = format_id - BUILTIN_FORMATS_MAX_SIZE
        return (custom[index] if index < len(custom) else None), None

    scan = sheet._get_source()
    try:
        merges = Merges(_merged_areas(scan))
    finally:
        scan.close()

    def text_of(cell):
        """The text a cell (not a formula without a value) shows, or None when it is empty."""
        kind, value = cell["data_type"], cell["value"]
        if value is None:
            return None
        code, format_id = number_format(cell["style_id"])
        if kind == "n":
            return format_number(value, code, date1904, format_id)
        if kind == "b":
            return "TRUE" if value else "FALSE"
        if kind == "d":
            return format_number(to_excel(value, book.epoch), code, date1904, format_id)
        if kind == "s":
            return format_text(unescape(value), code)
        return str(value)  # an error such as #N/A, as the cell shows it

    source = sheet._get_source()
    try:
        # Dates are numbers here: cell_text renders them in their format.
        parser = RowParser(
            source, sheet._shared_strings, data_only=True, epoch=book.epoch, date_formats=set()
        )
        hidden_columns = None
        for number, cells in parser.parse():
            if hidden_columns is None:
                # <cols> comes before the rows.
                hidden_columns = set()
                for attrs in parser.column_dimensions.values():
                    if attrs.get("hidden") in ("1", "true"):
                        first = int(attrs["min"])
                        hidden_columns.update(range(first, int(attrs.get("max", first)) + 1))
                notes.hidden_columns = len(hidden_columns)
            merges.at_row(number)
            attrs = parser.row_dimensions.get(str(number))
            if attrs and attrs.get("hidden") in ("1", "true"):
                if any(c["value"] is not None for c in cells):
                    notes.hidden_rows += 1
                # A filtered-out row may begin a merged area whose rows below are shown.
                for cell in cells:
                    area = merges.area_of(cell["column"])
                    if area is not None and (area.first_row, area.first_column) == (number, cell["column"]):
                        if cell["data_type"] != "formula" and cell["column"] not in hidden_columns:
                            area.text = clean(text_of(cell) or "", notes)
                continue
            row = []
            width = RowWidth(path)
            for cell in cells:
                column = cell["column"]
                area = merges.area_of(column)
                if area is not None and (area.first_row, area.first_column) != (number, column):
                    continue  # hidden under the area's value
                if column in hidden_columns:
                    continue
                if cell["data_type"] == "formula":
                    name = _column_name(column)
                    notes.formula_columns[name] = notes.formula_columns.get(name, 0) + 1
                    continue
                text = text_of(cell)
                if text is None:
                    continue
                text = clean(text, notes)
                if area is not None:
                    area.text = text
                if text:
                    width.add(text)
                    row.append((column, text))
            if row:
                row = merges.fill(number, row, hidden_columns, width)
            yield [text for _, text in row]
    finally:
        source.close()


# --- .xls --------------------------------------------------------------------------------------


def rows_xls(path, notes):
    try:
        import xlrd
    except ImportError:
        raise Refusal("导入 .xls 文件需要软件包 python3-xlrd：sudo apt install python3-xlrd")
    book = xlrd.open_workbook(path, formatting_info=True, on_demand=True)
    sheet = None
    for index in range(book.nsheets):
        ws = book.sheet_by_index(index)
        if ws.visibility == 0:
            sheet = ws
            break
        notes.hidden_sheets.append(ws.name)
        book.unload_sheet(index)
    if sheet is None:
        raise Refusal("“%s”里没有可见的工作表，没有导入" % path)
    notes.sheet = sheet.name
    hidden_columns = {c for c, info in sheet.colinfo_map.items() if info.hidden}
    notes.hidden_columns = len(hidden_columns)
    # xlrd counts from 0 and gives each area's ends as one past it; Merges counts from 1.
    merges = Merges([(r0 + 1, c0 + 1, r1, c1) for r0, r1, c0, c1 in sheet.merged_cells])

    def text_of(cell):
        xf = book.xf_list[cell.xf_index] if cell.xf_index is not None else None
        fmt = book.format_map.get(xf.format_key) if xf is not None else None
        code = fmt.format_str if fmt is not None else None
        format_id = xf.format_key if xf is not None and xf.format_key < 164 else None
        if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
            return format_number(cell.value, code, book.datemode == 1, format_id)
        if cell.ctype == xlrd.XL_CELL_BOOLEAN:
            return "TRUE" if cell.value else "FALSE"
        if cell.ctype == xlrd.XL_CELL_ERROR:
            return xlrd.error_text_from_code.get(cell.value, "#N/A")
        return format_text(cell.value, code)

    empty = (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK)
    for r in range(sheet.nrows):
        merges.at_row(r + 1)
        info = sheet.rowinfo_map.get(r)
        if info is not None and info.hidden:
            if any(t not in empty for t in sheet.row_types(r)):
                notes.hidden_rows += 1
            # A filtered-out row may begin a merged area whose rows below are shown.
            for area in merges.active:
                c = area.first_column - 1
                if area.first_row == r + 1 and c < sheet.ncols and c not in hidden_columns:
                    cell = sheet.cell(r, c)
                    area.text = "" if cell.ctype in empty else clean(text_of(cell), notes)
            continue
        row = []
        width = RowWidth(path)
        for c in range(sheet.ncols):
            area = merges.area_of(c + 1)
            if area is not None and (area.first_row, area.first_column) != (r + 1, c + 1):
                continue  # hidden under the area's value
            if c in hidden_columns:
                continue
            cell = sheet.cell(r, c)
            if cell.ctype in empty:
                continue
            text = clean(text_of(cell), notes)
            if area is not None:
                area.text = text
            if text:
                width.add(text)
                row.append((c + 1, text))
        if row:
            row = merges.fill(r + 1, row, {c + 1 for c in hidden_columns}, width)
        yield [text for _, text in row]


# --- .csv --------------------------------------------------------------------------------------

CHUNK = 1 << 20
SAMPLE = 1 << 20  # characters of each reading judged for how Chinese they look


def _common(text):
    """How many characters of `text` are ones a Chinese list is made of, and how many are not
    ASCII at all."""
    wide = sum(1 for ch in text if ch >= "\x80")
    common = sum(
        1
        for ch in text
        if "\u4e00" <= ch <= "\u9fff" or "\u3000" <= ch <= "\u303f" or "\uff00" <= ch <= "\uffef"
    )
    return common, wide


def _level_one(encoding, leads, trails):
    found = set()
    for lead in leads:
        for trail in trails:
            try:
                found.add(bytes((lead, trail)).decode(encoding))
            except UnicodeDecodeError:
                pass
    return found


# The characters Chinese text is mostly made of: the frequent halves of the two national sets,
# GB2312's level 1 (3,755 simplified) and Big5's 常用字 (5,401 traditional). Big5 bytes read as
# GB18030, or GB18030 bytes read as Big5, decode just as cleanly into hanzi, but about half of
# them rare ones, and kana, Greek and private-use characters.
_COMMON_HANZI = frozenset(
    _level_one("gb2312", range(0xB0, 0xD8), range(0xA1, 0xFF))
    | _level_one("cp950", range(0xA4, 0xC7), [*range(0x40, 0x7F), *range(0xA1, 0xFF)])
)
# Punctuation and full-width forms are in any Chinese list and in neither set: not counted.
_NEUTRAL = re.compile("[\x00-\x7f\u00b7\u2000-\u206f\u3000-\u303f\uff00-\uffef]")
# A two-byte reading whose hanzi are less common than this is not the file's.
COMMON_ENOUGH = 0.75
JUDGED_AT_LEAST = 8  # characters; fewer say too little to refuse a file on


def _commonness(text):
    """The share of the characters of `text` beyond ASCII and punctuation that are common hanzi,
    and how many those characters are."""
    text = _NEUTRAL.sub("", text)
    if not text:
        return 1.0, 0
    return sum(1 for ch in text if ch in _COMMON_HANZI) / len(text), len(text)


HEAD = 1 << 16  # bytes looked at for the zero bytes of UTF-16


def _utf16_without_mark(head):
    """"utf-16-le" or "utf-16-be" when `head` is UTF-16 without a byte-order mark: a list's
    delimiters, line ends, digits and Latin letters are ASCII, which UTF-16 writes with a zero
    byte on one side; None when it has no zeros worth speaking of, "" when it has many zeros in
    no such pattern (not text at all, or UTF-32)."""
    head = head[: len(head) & ~1]
    even = head[0::2].count(0)
    odd = head[1::2].count(0)
    if even + odd < 2 or (even + odd) * 16 < len(head):
        return None
    if odd > 10 * even:
        return "utf-16-le"
    if even > 10 * odd:
        return "utf-16-be"
    return ""


class NotText(Exception):
    """The file is no text in an encoding a list comes in; args: the Chinese reason."""


def _read_whole(f, names):
    """Decodes the rest of `f` in each encoding of `names`; returns, for each that reads it
    whole, the first SAMPLE characters."""
    readings = {name: codecs.getincrementaldecoder(name)() for name in names}
    samples = {name: [] for name in readings}
    sampled = {name: 0 for name in readings}
    while readings:
        chunk = f.read(CHUNK)
        final = not chunk
        for name in list(readings):
            try:
                text = readings[name].decode(chunk, final)
            except UnicodeDecodeError:
                del readings[name]
                samples.pop(name)
                continue
            if sampled[name] < SAMPLE:
                samples[name].append(text[: SAMPLE - sampled[name]])
                sampled[name] += len(samples[name][-1])
        if final:
            break
    return {name: "".join(parts) for name, parts in samples.items()}


def csv_encoding(path):
    """UTF-8 or UTF-16 by their byte-order mark; UTF-16 without one by its zero bytes; else
    UTF-8, GB18030 or Big5 (as Windows writes it, cp950), whichever reads the file whole. When
    several do: GB18030 names such as 郑伟 are valid UTF-8 too, as Hebrew and Greek letters, and
    whichever reading is common Chinese and ASCII wins; Big5 and GB18030 read each other's bytes
    as hanzi, and the reading with the more common ones wins. NotText when none is right."""
    with open(path, "rb") as f:
        head = f.read(HEAD)
        if head.startswith(codecs.BOM_UTF8):
            return "utf-8-sig"
        if head.startswith(codecs.BOM_UTF16_LE) or head.startswith(codecs.BOM_UTF16_BE):
            return "utf-16"
        utf16 = _utf16_without_mark(head)
        f.seek(0)
        if utf16 == "":
            raise NotText("里有大量 0 字节，不是文本文件（也不是 UTF-8、UTF-16、GB18030 或 Big5 编码的 CSV）")
        if utf16:
            if not _read_whole(f, [utf16]):
                raise NotText("像是没有字节顺序标记的 UTF-16 文本，但有按 UTF-16 读不通的字节")
            return utf16
        samples = _read_whole(f, ["utf-8", "gb18030", "cp950"])
    if not samples:
        return None
    # Of the two-byte readings, GB18030 unless Big5 reads as the more common Chinese.
    legacy = None
    if "gb18030" in samples or "cp950" in samples:
        scores = {name: _commonness(samples[name]) for name in ("gb18030", "cp950") if name in samples}
        legacy = max(scores, key=lambda name: (scores[name][0], name == "gb18030"))
        if "utf-8" not in samples:
            share, judged = scores[legacy]
            if judged >= JUDGED_AT_LEAST and share < COMMON_ENOUGH:
                raise NotText(
                    "不是 UTF-8 编码，按 GB18030 或 Big5 读出来又不像中文（常用字只占 %d%%）" % (share * 100)
                )
            return legacy
    if legacy is None:
        return "utf-8"
    scores = {}
    for name in ("utf-8", legacy):
        common, wide = _common(samples[name])
        scores[name] = common / wide if wide else 1.0
    return legacy if scores[legacy] > scores["utf-8"] else "utf-8"


def _delimiter(stream):
    """The delimiter the header line uses: tab, comma or semicolon, whichever it has most of
    outside quotes. The header is the first line with any (a title line above it may have
    none); a comma when the first lines have none (a list of one column)."""
    looked = 0
    for line in stream:
        counts = {}
        quoted = False
        for ch in line:
            if ch == '"':
                quoted = not quoted
            elif not quoted and ch in "\t,;":
                counts[ch] = counts.get(ch, 0) + 1
        if counts:
            return max("\t,;", key=lambda d: counts.get(d, 0))
        looked += 1 if line.strip() else 0
        if looked > TITLE_ROWS:
            break
    return ","


def rows_csv(path, notes):
    try:
        encoding = csv_encoding(path)
    except NotText as reason:
        raise Refusal("“%s”%s，没有导入；请在 Excel 或 WPS 里把它另存为“CSV UTF-8”再导入" % (path, reason.args[0]))
    if encoding is None:
        raise Refusal(
            "“%s”不是 UTF-8、UTF-16、GB18030 或 Big5 编码的文本，没有导入；请在 Excel 或 WPS 里把它另存为“CSV UTF-8”再导入"
            % path
        )
    notes.encoding = {
        "utf-8-sig": "UTF-8",
        "utf-8": "UTF-8",
        "utf-16": "UTF-16",
        "utf-16-le": "UTF-16LE",
        "utf-16-be": "UTF-16BE",
        "gb18030": "GB18030",
        "cp950": "Big5",
    }[encoding]
    with open(path, encoding=encoding, newline="") as f:
        delimiter = _delimiter(f)
    notes.delimiter = {"\t": "制表符", ",": "逗号", ";": "分号"}[delimiter]
    csv.field_size_limit(MEMBER_LIMIT)
    with open(path, encoding=encoding, newline="") as f:
        # Quotes are the double quotes of the CSV format, and only where a field begins with one;
        # an apostrophe is text ('张三 is not the start of a quoted field running over lines).
        for fields in csv.reader(f, delimiter=delimiter, quotechar='"', doublequote=True, strict=False):
            row = [t for t in (clean(v, notes) for v in fields) if t]
            yield row


READERS = {".xlsx": rows_xlsx, ".xls": rows_xls, ".csv": rows_csv}


def reader_for(path):
    return READERS.get(os.path.splitext(path)[1].lower())
