# Writes the spreadsheets the import tests read into the current folder: sheets as offices send
# them, written the way Excel, WPS or an HR system write them (openpyxl, xlwt, or by hand where
# neither can), each small. Run by package_test.cpp with /usr/bin/python3.
import codecs
import io
import re
import sys
import zipfile

import openpyxl
import xlwt
from openpyxl.styles import Alignment

# The participant list limit of the draw program, given by the test.
LIST_LIMIT = int(sys.argv[1])


def book_of(rows, name="名单.xlsx", setup=None):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "名单"
    for row in rows:
        sheet.append(row)
    if setup:
        setup(book, sheet)
    book.save(name)


def rewrite_zip(name, change):
    """Rewrites the zip `name`, each member's bytes through change(member name, bytes)."""
    with zipfile.ZipFile(name) as old:
        members = [(i, old.read(i.filename)) for i in old.infolist()]
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as new:
        for info, data in members:
            new.writestr(info, change(info.filename, data))


def share_strings(name):
    """Moves the texts of the first sheet into a shared string table, where Excel keeps them
    (openpyxl writes each text into its cell)."""
    strings = []
    index = {}

    def share(match):
        text = match.group(2)
        if text not in index:
            index[text] = len(strings)
            strings.append(text)
        return b'<c r="%s" t="s"><v>%d</v></c>' % (match.group(1), index[text])

    def change(member, data):
        if member == "xl/worksheets/sheet1.xml":
            data = re.sub(rb'<c r="([A-Z]+[0-9]+)" t="inlineStr"><is><t>(.*?)</t></is></c>', share, data)
        elif member == "[Content_Types].xml":
            data = data.replace(
                b"</Types>",
                b'<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                b'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>',
            )
        elif member == "xl/_rels/workbook.xml.rels":
            data = data.replace(
                b"</Relationships>",
                b'<Relationship Id="rIdShared" Target="sharedStrings.xml" Type="http://schemas.'
                b'openxmlformats.org/officeDocument/2006/relationships/sharedStrings"/></Relationships>',
            )
        return data

    rewrite_zip(name, change)
    table = b"".join(b"<si><t>%s</t></si>" % t for t in strings)
    with zipfile.ZipFile(name, "a", zipfile.ZIP_DEFLATED) as z:
        z.writestr(
            "xl/sharedStrings.xml",
            b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" '
            b'uniqueCount="%d">%s</sst>' % (len(strings), len(strings), table),
        )


def set_cell_xml(name, cell, xml):
    """Replaces cell `cell` of the first sheet by `xml`, as a program other than openpyxl would
    have written it."""
    pattern = re.compile(rb'<c r="%s"[^>]*?(/>|>.*?</c>)' % cell.encode())

    def change(member, data):
        if member == "xl/worksheets/sheet1.xml":
            data, n = pattern.subn(xml.encode(), data, count=1)
            assert n == 1, cell
        return data

    rewrite_zip(name, change)


# The list as offices keep it.
book_of([["号码", "姓名", "部门"], [1001, "张三", "销售部"], [], [1002, "李四", None], [1003, None, "研发部"]])
openpyxl.Workbook().save("空表.xlsx")
open("名单.csv", "wb").write("\ufeff号码,姓名\r\n2001,王五\r\n2002,\"赵,六\"\r\n".encode("utf-8"))
open("坏的.xlsx", "wb").write(b"PK\x03\x04 not a workbook")
open("名单.txt", "wb").write(b"A0001\r\n")

# A title above the table, over its three columns.
def merged_title(book, sheet):
    sheet.merge_cells("A1:C1")
    sheet["A1"].alignment = Alignment(horizontal="center")


book_of(
    [["2026年会抽奖名单"], ["序号", "姓名", "部门"], [1, "张三", "销售部"], [2, "李四", "研发部"]],
    "标题.xlsx",
    merged_title,
)

# Numbers as the sheet shows them.
def formats(book, sheet):
    looks = {"A": "000000", "B": "0", "D": "h:mm", "E": 'yyyy"年"m"月"d"日"', "F": "#,##0.00", "G": "0%"}
    for column, look in looks.items():
        sheet[column + "2"].number_format = look
    sheet["H2"].number_format = "yyyy/m/d"


book_of(
    [
        ["工号", "身份证号", "手机", "签到", "入职", "奖金", "比例", "生日"],
        [123, 110101199001011200, 13812345678, 0.5729166666666666, 43831, 1234.5, 0.25, 32874],
    ],
    "格式.xlsx",
    formats,
)

# Escapes of characters XML cannot hold, and formulas: with a saved value (as Excel saves them)
# and without (as a program that does not calculate writes them).
book_of([["号码", "姓名", "称呼"], [1, "张_x0001_三", "=B2&\"先生\""], [2, "_x005F_x0001_李四", "=B3&\"女士\""]], "公式.xlsx")
set_cell_xml("公式.xlsx", "C2", '<c r="C2" t="str"><f>B2&amp;"先生"</f><v>张三先生</v></c>')
share_strings("公式.xlsx")
book_of([["合计"], ["=1+1"], ["=2+2"]], "只有公式.xlsx")

# The first sheet hidden (last year's list), a row filtered out of the visible one.
def hidden(book, sheet):
    old = book.create_sheet("去年", 0)
    old.append(["号码", "姓名"])
    old.append([9001, "旧人"])
    old.sheet_state = "hidden"
    sheet.row_dimensions[3].hidden = True


book_of([["号码", "姓名"], [1, "张三"], [2, "已离职"], [3, "王五"]], "隐藏.xlsx", hidden)

# The older format: formats, a hidden first sheet and a hidden row.
old = xlwt.Workbook()
old.add_sheet("去年").write(0, 0, "旧人")
old.get_sheet(0).visibility = 1
sheet = old.add_sheet("名单")
padded = xlwt.easyxf(num_format_str="000000")
chinese_date = xlwt.easyxf(num_format_str='yyyy"年"m"月"d"日"')
for r, row in enumerate([["号码", "姓名", "日期"], [3001, "孙八", 43831], [3002, "已离职", 43832], [3003, "周九", 43833]]):
    for c, value in enumerate(row):
        style = padded if (r and c == 0) else chinese_date if (r and c == 2) else xlwt.Style.default_style
        sheet.write(r, c, value, style)
sheet.row(2).hidden = True
old.save("名单.xls")

# CSVs.
open("控制字符.csv", "wb").write(b"\xef\xbb\xbf" + "号码,姓名\r\n1,张\x00三\r\n2,李\x1a四\r\n3,王五\r\n4,赵\x01六\r\n".encode())
open("引号.csv", "wb").write("id,name\n1,'张三\n2,李四\n3,王五'\n4,赵六\n".encode())
gbk = "name\r\n郑伟\r\n谢英\r\n石平\r\n".encode("gb18030")
gbk.decode("utf-8")  # valid UTF-8 too, or the case would show nothing
open("像UTF-8的GBK.csv", "wb").write(gbk)
# A name whose GB18030 bytes are also UTF-8 Chinese (鍚嶅崟 is E5 90 8D E5 8D 95, UTF-8 for 名单).
open("像UTF-8的名单.csv", "wb").write("\ufeffname\r\n鍚嶅崟\r\n".encode())
# One whose GB18030 begins as a UTF-8 byte-order mark does (锘开 is EF BB BF AA).
open("像BOM的名单.csv", "wb").write("\ufeffname\r\n锘开\r\n张三\r\n".encode())
open("Unicode文本.csv", "wb").write(codecs.BOM_UTF16_LE + "号码\t姓名\t部门\r\n1\t张三\t销售部\r\n2\t李四\t研发部\r\n".encode("utf-16-le"))
# Without a byte-order mark: UTF-16 as some HR systems export it, Big5 as Windows in Taiwan or
# Hong Kong saves a CSV (GB18030 reads both without an error, as garbage), and encodings that are
# none of the list's (UTF-32, Shift_JIS).
table = "号码,姓名\r\n1,张三\r\n2,赵六\r\n3,孙七\r\n4,周八\r\n"
for utf16 in ("utf-16-le", "utf-16-be"):
    table.encode(utf16).decode("gb18030")  # as garbage, or the case would show nothing
open("无BOM的UTF-16LE.csv", "wb").write(table.encode("utf-16-le"))
open("无BOM的UTF-16BE.csv", "wb").write(table.encode("utf-16-be"))
open("UTF-32.csv", "wb").write(table.encode("utf-32-le"))
open("Big5.csv", "wb").write("號碼,姓名,部門\r\n1,張偉,銷售部\r\n2,陳靜,研發部\r\n3,黃磊,財務部\r\n".encode("cp950"))
open("Shift_JIS.csv", "wb").write("番号,氏名\r\n1,山田太郎\r\n2,佐藤花子\r\n3,鈴木一郎\r\n".encode("shift_jis"))
# Rows that show nothing: "Unicode text" leaves rows of tabs; others hold spaces, full-width and
# no-break spaces, zero-width spaces and joiners.
blank_rows = ["\t\t", " \t\u3000\t\xa0", "\u200b\t\ufeff\t\u2060", "\t\u00ad\t"]
open("空白行.csv", "wb").write(
    codecs.BOM_UTF16_LE
    + "\r\n".join(["号码\t姓名\t部门", "1\t张三\t销售部", *blank_rows, "2\t李四\t研发部", "\t\t", ""]).encode("utf-16-le")
)
book_of(
    [["号码", "姓名"], [1, "张三"], [" ", "\u3000"], ["\xa0\t", None], ["\u200b", "\u2060\ufeff"], [2, "李四"]],
    "空白格.xlsx",
)
open("长字段.csv", "wb").write(("号码,说明\r\n1," + "长" * 200000 + "\r\n2,短\r\n").encode("utf-8"))
open("员工.csv", "wb").write("\ufeff工号,姓名,部门\r\n000101,张三,销售部\r\n000102,李四\r\n=1+1,王五,研发部\r\n".encode())
open("分号.csv", "wb").write("号码;姓名\r\n1;张三\r\n2;李四\r\n".encode("gb18030"))

# Merged cells: a department over the rows of its people (one of them filtered out, the first
# row of another area), a name over two columns, and an area over a row with nothing else.
merged_rows = [
    ["号码", "姓名", "部门"],
    [1, "张三", "销售部"],
    [2, "李四"],
    [3, "王五"],
    [4, "赵六", "研发部"],
    [5, "孙七（外聘）"],
    [6, "已离职", "市场部"],
    [7, "周九"],
    [8, "吴十", "财务部"],
]
merged_areas = [(1, 3, 2, 2), (5, 5, 1, 2), (6, 7, 2, 2), (8, 9, 2, 2)]  # rows, columns from 0


def merged(book, sheet):
    for r1, r2, c1, c2 in merged_areas:
        sheet.merge_cells(start_row=r1 + 1, start_column=c1 + 1, end_row=r2 + 1, end_column=c2 + 1)
    sheet.row_dimensions[7].hidden = True


book_of(merged_rows, "合并单元格.xlsx", merged)
old = xlwt.Workbook()
sheet = old.add_sheet("名单")
for r, row in enumerate(merged_rows):
    for c, value in enumerate(row):
        sheet.write(r, c, value)
for area in merged_areas:
    sheet.merge(*area)
sheet.row(6).hidden = True
old.save("合并单元格.xls")

# Lists at the draw program's limit and one byte over: one header cell, then rows of one
# 32,766-character cell (the most Excel holds is 32,767), each a line of 32,768 bytes, all of
# them one shared string, so that the file stays small.
row_bytes = 32768
rows = LIST_LIMIT // row_bytes
assert rows * row_bytes == LIST_LIMIT
for name, last in (("上限.xlsx", row_bytes - 2), ("上限加一.xlsx", row_bytes - 1)):
    book_of([["号码"], ["x" * (row_bytes - 2)], ["x" * last]], name)
    share_strings(name)
    many = b"".join(
        b'<row r="%d"><c r="A%d" t="s"><v>%d</v></c></row>' % (r, r, 1 if r <= rows else 2 - (last == row_bytes - 2))
        for r in range(2, rows + 2)
    )

    def fill(member, data, many=many):
        if member == "xl/worksheets/sheet1.xml":
            data = re.sub(rb"(<sheetData><row r=\"1\">.*?</row>).*(</sheetData>)", lambda m: m.group(1) + many + m.group(2), data)
        return data

    rewrite_zip(name, fill)

# A zip bomb: a workbook of a few kilobytes whose directory says its styles unpack to 4 GiB.
# Nothing needs to unpack for the lie to be seen; the sizes are in the directory.
book_of([["号码"], [1]], "炸弹.xlsx")
data = bytearray(open("炸弹.xlsx", "rb").read())
name = b"xl/styles.xml"
at = 0
while True:
    at = data.find(b"PK\x01\x02", at)
    assert at >= 0
    if data[at + 46 : at + 46 + len(name)] == name:
        break
    at += 4
data[at + 24 : at + 28] = (0xFFFFFFF0).to_bytes(4, "little")  # uncompressed size
open("炸弹.xlsx", "wb").write(bytes(data))
# And one that tells the truth: 64 MiB of one byte, packed a thousand to one.
book_of([["号码"], [1]], "压缩比.xlsx")
with zipfile.ZipFile("压缩比.xlsx", "a", zipfile.ZIP_DEFLATED) as z:
    z.writestr("xl/media/padding.bin", b"\0" * (64 << 20))

# A shared-string bomb: a workbook of 1.5 MB whose 300,000 cells all name one string of 1 MiB,
# a list of 300 GB. No part of it unpacks beyond 16 MiB.
book_of([["号码"], ["x"]], "共享字符串炸弹.xlsx")
share_strings("共享字符串炸弹.xlsx")
bomb_rows = b"".join(b'<row r="%d"><c r="A%d" t="s"><v>1</v></c></row>' % (r, r) for r in range(2, 300002))


def explode(member, data):
    if member == "xl/worksheets/sheet1.xml":
        data = re.sub(
            rb"(<sheetData><row r=\"1\">.*?</row>).*(</sheetData>)", lambda m: m.group(1) + bomb_rows + m.group(2), data
        )
    elif member == "xl/sharedStrings.xml":
        data = data.replace(b"<si><t>x</t></si>", b"<si><t>%s</t></si>" % (b"x" * (1 << 20)))
    return data


rewrite_zip("共享字符串炸弹.xlsx", explode)
