# The text a spreadsheet shows for a cell: its value rendered through its number format.
#
# A sheet keeps numbers and dates as numbers and the way they look as a format code ("000000",
# "0.00", 'yyyy"年"m"月"d"日"', "h:mm"). What the office sees, and so what must roll on the
# screen, is the rendered text: ticket 000123 and not 123, 13:45 and not 0.5729166. This covers
# the formats offices use; a format it cannot render falls back to the number as General shows
# it, never to an error.
import datetime
import re
from decimal import ROUND_HALF_UP, Decimal

# Built-in formats whose look is the reading computer's (its short date, its time): shown as
# ISO dates and 24-hour times, which read the same everywhere.
ISO_DATE = "yyyy-mm-dd"
ISO_FORMATS = dict(
    [(i, ISO_DATE) for i in (14, 27, 28, 29, 30, 31, 36, 50, 51, 52, 53, 54, 57, 58)]
    + [(i, "hh:mm") for i in (32, 34, 55)]
    + [(i, "hh:mm:ss") for i in (33, 35, 56)]
    + [(22, "yyyy-mm-dd hh:mm")]
)
# The same, asked for inside a format code: [$-F800] the long date, [$-F400] the time.
SYSTEM_FORMATS = {"F800": ISO_DATE, "F400": "hh:mm:ss"}

# Excel keeps 15 significant digits and shows no more.
SIGNIFICANT = 15
# Dates run from serial 0 (1900-01-00) to 9999-12-31; beyond, a date format shows "#####".
LAST_SERIAL = 2958465

CHINESE_DAY = "一二三四五六日"
CHINESE_MONTH = ["一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"]


def general(value):
    """A number as the General format shows it: whole numbers in all their digits (so an ID or
    phone number stored as a number comes out whole), others to 15 significant digits."""
    if isinstance(value, int):
        return str(value)
    if value != value or value in (float("inf"), float("-inf")):
        return "#NUM!"
    if value.is_integer() and abs(value) < 1e21:
        return format(Decimal(repr(value)).to_integral_value(), "f")
    text = format(value, ".%dg" % SIGNIFICANT)
    if "e" in text:
        mantissa, exponent = text.split("e")
        sign = "-" if exponent.startswith("-") else "+"
        return "%sE%s%02d" % (mantissa, sign, abs(int(exponent)))
    return text


def _decimal(value):
    if isinstance(value, int):
        return Decimal(value)
    if value.is_integer():
        return Decimal(repr(value))
    return Decimal(format(value, ".%dg" % SIGNIFICANT))


# --- Reading a format code ---------------------------------------------------------------------

_DATE_LETTERS = set("ymdhsaeYMDHSAE")
# Characters that stand for themselves in the format language: digit places, the decimal point,
# the thousands separator, percent, a fraction's bar, the text.
_SIGNS = {
    "0": "digit",
    "#": "digit",
    "?": "digit",
    ".": "point",
    ",": "comma",
    "%": "percent",
    "/": "slash",
    "@": "at",
}


class Section:
    def __init__(self):
        self.tokens = []  # (kind, text)
        self.condition = None  # (operator, number)
        self.locale = ""  # the locale part of [$-804], [$¥-804]
        self.is_date = False
        self.is_text = False  # holds "@"
        self.general = False


def _split_sections(code):
    sections, current, i = [], [], 0
    while i < len(code):
        c = code[i]
        if c == '"':
            j = code.find('"', i + 1)
            j = len(code) if j < 0 else j + 1
            current.append(code[i:j])
            i = j
            continue
        if c == "\\" and i + 1 < len(code):
            current.append(code[i : i + 2])
            i += 2
            continue
        if c == "[":
            j = code.find("]", i)
            j = len(code) if j < 0 else j + 1
            current.append(code[i:j])
            i = j
            continue
        if c == ";":
            sections.append("".join(current))
            current = []
        else:
            current.append(c)
        i += 1
    sections.append("".join(current))
    return sections


_CONDITION = re.compile(r"^\[(<=|>=|<>|<|>|=)\s*(-?[0-9.]+(?:[eE][-+]?\d+)?)\]$")


def _parse_section(text):
    s = Section()
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = text.find('"', i + 1)
            j = n if j < 0 else j
            s.tokens.append(("lit", text[i + 1 : j]))
            i = j + 1
        elif c == "\\":
            s.tokens.append(("lit", text[i + 1 : i + 2]))
            i += 2
        elif c == "_":
            s.tokens.append(("lit", " "))  # room for a character: a space in text
            i += 2
        elif c == "*":
            i += 2  # fill to the column's width: nothing in text
        elif c == "[":
            j = text.find("]", i)
            j = n if j < 0 else j
            inner = text[i + 1 : j]
            low = inner.lower()
            cond = _CONDITION.match(text[i : j + 1])
            if cond:
                s.condition = (cond.group(1), float(cond.group(2)))
            elif inner.startswith("$"):
                symbol, _, locale = inner[1:].partition("-")
                if symbol:
                    s.tokens.append(("lit", symbol))
                s.locale = locale.upper()
            elif low in ("h", "hh", "m", "mm", "s", "ss"):
                s.tokens.append(("elapsed", low[0]))
                s.is_date = True
            # colours, [DBNum1] and the like change nothing in the text we write
            i = j + 1
        elif text[i : i + 7].lower() == "general":
            s.tokens.append(("general", ""))
            s.general = True
            i += 7
        elif text[i : i + 5].upper() == "AM/PM":
            s.tokens.append(("ampm", text[i : i + 5]))
            s.is_date = True
            i += 5
        elif text[i : i + 3].upper() == "A/P":
            s.tokens.append(("ampm", text[i : i + 3]))
            s.is_date = True
            i += 3
        elif text.startswith("上午/下午", i):
            s.tokens.append(("ampm", "上午/下午"))
            s.is_date = True
            i += 5
        elif c in "Ee" and i + 1 < n and text[i + 1] in "+-":
            s.tokens.append(("exp", text[i + 1]))
            i += 2
        elif c in _DATE_LETTERS:
            j = i
            while j < n and text[j].lower() == c.lower():
                j += 1
            s.tokens.append(("date", text[i:j].lower()))
            s.is_date = True
            i = j
        elif c in _SIGNS:
            s.tokens.append((_SIGNS[c], c))
            s.is_text = s.is_text or c == "@"
            i += 1
        else:
            s.tokens.append(("lit", c))
            i += 1
    return s


def parse_format(code):
    return [_parse_section(t) for t in _split_sections(code or "General")]


# --- Dates and times ---------------------------------------------------------------------------


def _date_of(day, date1904):
    """(year, month, day, weekday 0=Monday) of a serial day number; 1900-01-00 and the
    1900-02-29 that Excel counts (after Lotus) are kept as Excel shows them."""
    if date1904:
        d = datetime.date(1904, 1, 1) + datetime.timedelta(days=day)
        return d.year, d.month, d.day, d.weekday()
    if day == 0:
        return 1900, 1, 0, 5
    if day == 60:
        return 1900, 2, 29, 2
    d = datetime.date(1899, 12, 31 if day < 60 else 30) + datetime.timedelta(days=day)
    return d.year, d.month, d.day, d.weekday()


def _minute_positions(tokens):
    """Indexes of "m"/"mm" tokens that mean minutes: right after an hour or before seconds."""
    timed = [i for i, (k, t) in enumerate(tokens) if k in ("date", "elapsed")]
    minutes = set()
    for n, i in enumerate(timed):
        kind, text = tokens[i]
        if kind != "date" or text not in ("m", "mm"):
            continue
        before = tokens[timed[n - 1]] if n > 0 else None
        after = tokens[timed[n + 1]] if n + 1 < len(timed) else None
        if before and before[1][0] == "h" or after and after[1][0] == "s":
            minutes.add(i)
    return minutes


def _zeros_after(tokens, i):
    k = i + 1
    while k < len(tokens) and tokens[k] == ("digit", "0"):
        k += 1
    return k - i - 1


def _fraction_digits(tokens):
    """How many digits of a second the section shows ("ss.00": 2)."""
    return max((_zeros_after(tokens, i) for i, (k, _) in enumerate(tokens) if k == "point"), default=0)


def date_text(serial, section, date1904=False):
    """The serial date-time `serial` in a date section's look; None when it is no date."""
    if serial < 0 or serial > LAST_SERIAL + 1:
        return None
    digits = _fraction_digits(section.tokens)
    # Rounded once, at the finest unit shown: 13:45 is 0.572916666..., which truncated would be
    # 13:44:59.
    units = round(Decimal(repr(float(serial))) * 86400 * 10**digits)
    day, part = divmod(int(units), 86400 * 10**digits)
    seconds, fraction = divmod(part, 10**digits)
    total_seconds = int(units) // 10**digits
    year, month, mday, weekday = _date_of(day, date1904)
    hour, rest = divmod(seconds, 3600)
    minute, second = divmod(rest, 60)
    twelve = any(kind == "ampm" for kind, _ in section.tokens)
    minutes = _minute_positions(section.tokens)
    chinese = section.locale.endswith("804") or section.locale.upper().endswith("ZH-CN")
    out = []
    for i, (kind, text) in enumerate(section.tokens):
        if kind == "date":
            c, w = text[0], len(text)
            if c in "ye":
                out.append("%02d" % (year % 100) if c == "y" and w <= 2 else str(year))
            elif c == "m" and i in minutes:
                out.append("%02d" % minute if w == 2 else str(minute))
            elif c == "m":
                if w == 1:
                    out.append(str(month))
                elif w == 2:
                    out.append("%02d" % month)
                elif chinese:
                    out.append("%d月" % month if w == 3 else CHINESE_MONTH[month - 1] + "月")
                else:
                    name = datetime.date(2001, month, 1).strftime("%B")
                    out.append(name[:3] if w == 3 else name[0] if w == 5 else name)
            elif c == "d":
                if w == 1:
                    out.append(str(mday))
                elif w == 2:
                    out.append("%02d" % mday)
                elif chinese:
                    out.append(("周" if w == 3 else "星期") + CHINESE_DAY[weekday])
                else:
                    name = datetime.date(2001, 1, 1 + weekday).strftime("%A")
                    out.append(name[:3] if w == 3 else name)
            elif c == "a":
                day = CHINESE_DAY[weekday]
                out.append(day if w == 3 else "星期" + day if w >= 4 else text)
            elif c == "h":
                h = (hour % 12 or 12) if twelve else hour
                out.append("%02d" % h if w >= 2 else str(h))
            elif c == "s":
                out.append("%02d" % second if w >= 2 else str(second))
        elif kind == "elapsed":
            value = {"h": total_seconds // 3600, "m": total_seconds // 60, "s": total_seconds}[text]
            out.append(str(value))
        elif kind == "ampm":
            morning = hour < 12
            if text == "上午/下午":
                out.append("上午" if morning else "下午")
            else:
                first, second_half = text.split("/")
                out.append(first if morning else second_half)
        elif kind == "point":
            # "ss.00" shows parts of a second; a point elsewhere ("yyyy.m.d") is itself.
            shown = _zeros_after(section.tokens, i)
            out.append("." + str(fraction).rjust(digits, "0")[:shown] if shown else ".")
        elif kind == "digit":
            continue  # taken with the point
        elif kind in ("lit", "comma", "slash", "percent"):
            out.append(text)
    return "".join(out)


def _iso(serial, code, date1904):
    return date_text(serial, parse_format(code)[0], date1904)


# --- Numbers -----------------------------------------------------------------------------------


def _group(digits):
    head = len(digits) % 3 or 3
    return ",".join([digits[:head]] + [digits[i : i + 3] for i in range(head, len(digits), 3)])


def _fill_integer(tokens, digits, grouping):
    """The integer part: digits set into the placeholders from the right, literals kept where
    they stand ("000-0000" puts a phone number's dash in place); extra digits go to the first."""
    places = [i for i, (k, _) in enumerate(tokens) if k == "digit"]
    out = [t if k == "lit" else "" for k, t in tokens]
    if not places:
        return "".join(out)
    if grouping:
        zeros = sum(1 for i in places if tokens[i][1] == "0")
        out[places[0]] = _group(digits.rjust(zeros, "0")) if digits or zeros else ""
        return "".join(out)
    left = len(digits)
    for i in reversed(places):
        if left > 0:
            left -= 1
            out[i] = digits[left]
        else:
            out[i] = {"0": "0", "?": " "}.get(tokens[i][1], "")
    if left > 0:
        out[places[0]] = digits[:left] + out[places[0]]
    return "".join(out)


def _fill_fraction(tokens, digits):
    places = [i for i, (k, _) in enumerate(tokens) if k == "digit"]
    out = [t if k == "lit" else "" for k, t in tokens]
    for n, i in enumerate(places):
        out[i] = digits[n]
    # Trailing zeros: "#" drops them, "?" leaves room, "0" shows them.
    for i in reversed(places):
        if out[i] != "0" or tokens[i][1] == "0":
            break
        out[i] = " " if tokens[i][1] == "?" else ""
    return "".join(out)


def number_text(value, section, negative_sign):
    """A number in a number section's look, or None when the section is beyond this renderer."""
    tokens = [t for t in section.tokens if t[0] != "at"]
    if section.general:
        sign = "-" if negative_sign and value < 0 else ""
        return "".join(sign + general(abs(value)) if k == "general" else t for k, t in tokens)
    if any(k == "slash" for k, _ in tokens):
        return None  # fractions ("# ?/?")
    value = _decimal(value)
    value *= Decimal(100) ** sum(1 for k, _ in tokens if k == "percent")
    tokens = [("lit", t) if k == "percent" else (k, t) for k, t in tokens]
    exp_at = next((i for i, (k, _) in enumerate(tokens) if k == "exp"), None)
    body, exponent_tokens = (tokens, []) if exp_at is None else (tokens[:exp_at], tokens[exp_at + 1 :])
    point = next((i for i, (k, _) in enumerate(body) if k == "point"), None)
    int_tokens = body if point is None else body[:point]
    frac_tokens = [] if point is None else body[point + 1 :]
    if not any(k == "digit" for k, _ in tokens):
        # Literals only ("-", '"无"'): the number is not shown.
        return "".join(t for k, t in tokens if k == "lit")

    # Commas: between integer digits they group thousands; after the last digit each one
    # divides by a thousand.
    last_digit = max((i for i, (k, _) in enumerate(int_tokens) if k == "digit"), default=-1)
    grouping = any(k == "comma" for k, _ in int_tokens[:last_digit])
    scale = sum(1 for k, _ in int_tokens[last_digit + 1 :] if k == "comma")
    value /= Decimal(1000) ** scale
    int_tokens = [t for t in int_tokens if t[0] != "comma"]
    frac_places = sum(1 for k, _ in frac_tokens if k == "digit")

    exponent_text = ""
    negative = value < 0
    value = abs(value)
    if exp_at is not None:
        int_places = max(1, sum(1 for k, _ in int_tokens if k == "digit"))
        exponent = 0
        if value != 0:
            exponent = value.adjusted()
            exponent -= exponent % int_places
            value = value.scaleb(-exponent)
            if value.quantize(Decimal(1).scaleb(-frac_places), ROUND_HALF_UP) >= Decimal(10) ** int_places:
                exponent += int_places
                value = value.scaleb(-int_places)
        exp_places = sum(1 for k, _ in exponent_tokens if k == "digit")
        sign = "-" if exponent < 0 else ("+" if tokens[exp_at][1] == "+" else "")
        exponent_text = "E" + sign + str(abs(exponent)).rjust(exp_places, "0")
        exponent_tokens = [t for t in exponent_tokens if t[0] == "lit"]

    rounded = value.quantize(Decimal(1).scaleb(-frac_places), ROUND_HALF_UP)
    whole, _, fraction = format(rounded, "f").partition(".")
    whole = whole.lstrip("0")
    text = _fill_integer(int_tokens, whole, grouping)
    if point is not None:
        text += "." + _fill_fraction(frac_tokens, fraction.ljust(frac_places, "0"))
    text += exponent_text + "".join(t for _, t in exponent_tokens)
    if negative and negative_sign and rounded != 0:
        text = "-" + text
    return text


# --- The cell ----------------------------------------------------------------------------------


def _numeric_sections(sections):
    # Up to three for numbers (positive; negative; zero); a fourth, or a last one with "@", is
    # for text.
    numeric = sections[:3]
    if len(sections) < 4 and len(numeric) > 1 and numeric[-1].is_text:
        numeric = numeric[:-1]
    return numeric


def _choose(sections, value):
    """The section for `value` and whether it carries the minus sign itself."""
    numeric = _numeric_sections(sections)
    if any(s.condition for s in numeric[:2]):
        for s in numeric[:2]:
            if s.condition and _holds(s.condition, value):
                return s, s is numeric[0]
        rest = [s for s in numeric if not s.condition]
        return (rest[0] if rest else numeric[-1]), False
    if len(numeric) == 1 or value > 0 or (value == 0 and len(numeric) == 2):
        return numeric[0], True
    if value < 0:
        return numeric[1], False
    return numeric[2], True


def _holds(condition, value):
    op, limit = condition
    return {
        "<": value < limit,
        ">": value > limit,
        "=": value == limit,
        "<=": value <= limit,
        ">=": value >= limit,
        "<>": value != limit,
    }[op]


def format_number(value, code, date1904=False, format_id=None):
    """The text a cell holding the number `value` shows under format `code` (built-in number
    `format_id` when the file names one)."""
    if isinstance(value, bool):
        return "TRUE" if value else "FALSE"
    if format_id in ISO_FORMATS:
        text = _iso(value, ISO_FORMATS[format_id], date1904)
        return general(value) if text is None else text
    if not code:
        return general(value)
    try:
        sections = parse_format(code)
        section, negative_sign = _choose(sections, value)
        if section.locale in SYSTEM_FORMATS:
            text = _iso(value, SYSTEM_FORMATS[section.locale], date1904)
        elif section.is_date:
            text = date_text(value, section, date1904)
        elif section.is_text and not any(k == "digit" for k, _ in section.tokens):
            text = general(value)  # "@" on a number: shown as General
        else:
            text = number_text(value, section, negative_sign)
    except (ArithmeticError, ValueError, OverflowError, IndexError):
        text = None
    return general(value) if text is None else text


def format_text(text, code):
    """A text cell under format `code`: its text section ("@" stands for the text), if any."""
    if not code or "@" not in code:
        return text
    try:
        sections = parse_format(code)
    except (ValueError, IndexError):
        return text
    section = sections[3] if len(sections) >= 4 else sections[-1]
    if not section.is_text:
        return text
    return "".join(text if k == "at" else t for k, t in section.tokens if k in ("at", "lit"))


# Strings in the file format escape characters XML cannot carry as _xHHHH_; an underscore that
# begins such a text by itself is written _x005F_.
_ESCAPE = re.compile(r"_x([0-9A-Fa-f]{4})_")


def unescape(text):
    if "_x" not in text:
        return text
    return _ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), text)
