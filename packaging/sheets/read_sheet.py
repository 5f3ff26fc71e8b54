# Reading a spreadsheet as the office sees it: the first visible sheet, its visible rows and
# columns, each cell as the text it shows. Runs in the converter process, under the limits the
# importer sets (read_sheet.convert); yields rows as lists of the non-empty cell texts.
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
    return text.strip()


def _column_name(index):
    name = ""
    while index > 0:
        index, rest = divmod(index - 1, 26)
        name = chr(ord("A") + rest) + name
    return name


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
            attrs = parser.row_dimensions.get(str(number))
            if attrs and attrs.get("hidden") in ("1", "true"):
                if any(c["value"] is not None for c in cells):
                    notes.hidden_rows += 1
                continue
            row = []
            for cell in cells:
                if cell["column"] in hidden_columns:
                    continue
                kind, value = cell["data_type"], cell["value"]
                if kind == "formula":
                    name = _column_name(cell["column"])
                    notes.formula_columns[name] = notes.formula_columns.get(name, 0) + 1
                    continue
                if value is None:
                    continue
                code, format_id = number_format(cell["style_id"])
                if kind == "n":
                    text = format_number(value, code, date1904, format_id)
                elif kind == "b":
                    text = "TRUE" if value else "FALSE"
                elif kind == "d":
                    text = format_number(to_excel(value, book.epoch), code, date1904, format_id)
                elif kind == "s":
                    text = format_text(unescape(value), code)
                else:
                    text = str(value)  # an error such as #N/A, as the cell shows it
                text = clean(text, notes)
                if text:
                    row.append(text)
            yield row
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
    for r in range(sheet.nrows):
        info = sheet.rowinfo_map.get(r)
        if info is not None and info.hidden:
            if any(t not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK) for t in sheet.row_types(r)):
                notes.hidden_rows += 1
            continue
        row = []
        for c in range(sheet.ncols):
            if c in hidden_columns:
                continue
            cell = sheet.cell(r, c)
            if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                continue
            xf = book.xf_list[cell.xf_index] if cell.xf_index is not None else None
            fmt = book.format_map.get(xf.format_key) if xf is not None else None
            code = fmt.format_str if fmt is not None else None
            format_id = xf.format_key if xf is not None and xf.format_key < 164 else None
            if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                text = format_number(cell.value, code, book.datemode == 1, format_id)
            elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                text = "TRUE" if cell.value else "FALSE"
            elif cell.ctype == xlrd.XL_CELL_ERROR:
                text = xlrd.error_text_from_code.get(cell.value, "#N/A")
            else:
                text = format_text(cell.value, code)
            text = clean(text, notes)
            if text:
                row.append(text)
        yield row


# --- .csv --------------------------------------------------------------------------------------

CHUNK = 1 << 20
# Title lines a sheet may have above its table (import_list.py looks for as many).
TITLE_ROWS = 3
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


def csv_encoding(path):
    """UTF-8 or UTF-16 by their byte-order mark; else UTF-8 or GB18030, whichever reads the file
    whole; when both do (GB18030 names such as 郑伟 are valid UTF-8 too, as Hebrew and Greek
    letters), whichever reading is common Chinese and ASCII."""
    with open(path, "rb") as f:
        head = f.read(4)
        if head.startswith(codecs.BOM_UTF8):
            return "utf-8-sig"
        if head.startswith(codecs.BOM_UTF16_LE) or head.startswith(codecs.BOM_UTF16_BE):
            return "utf-16"
        f.seek(0)
        readings = {name: codecs.getincrementaldecoder(name)() for name in ("utf-8", "gb18030")}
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
    if not samples:
        return None
    if len(samples) == 1:
        return next(iter(samples))
    scores = {}
    for name, parts in samples.items():
        common, wide = _common("".join(parts))
        scores[name] = common / wide if wide else 1.0
    return "gb18030" if scores["gb18030"] > scores["utf-8"] else "utf-8"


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
    encoding = csv_encoding(path)
    if encoding is None:
        raise ValueError("neither UTF-8 nor GB18030")
    notes.encoding = {"utf-8-sig": "UTF-8", "utf-8": "UTF-8", "utf-16": "UTF-16", "gb18030": "GB18030"}[
        encoding
    ]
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
