#!/usr/bin/env python3
"""Checks shell/testdata/commands.txt against the commands' random contract as the manual
states it (RANDOMNESS in doc/vql.1.in), computed here from that text alone: the ChaCha20
keystream of RFC 8439, the key from --seed, draws by Lemire's method, and what each command
draws. A recorded output that this does not give is a broken promise to users, however it was
recorded.

The rules it computes are quoted below in the page's words (RULES), and the page must hold
each of them as it stands: a rule changed in the page fails the check until this follows it.

Usage: commands_contract.py COMMANDS.TXT [MANUAL]   (MANUAL: doc/vql.1.in by default)
"""
import os
import re
import struct
import sys

MANUAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "doc", "vql.1.in")

MASK = 0xFFFFFFFF


def rotate(value, bits):
    return ((value << bits) & MASK) | (value >> (32 - bits))


def quarter_round(x, a, b, c, d):
    x[a] = (x[a] + x[b]) & MASK
    x[d] = rotate(x[d] ^ x[a], 16)
    x[c] = (x[c] + x[d]) & MASK
    x[b] = rotate(x[b] ^ x[c], 12)
    x[a] = (x[a] + x[b]) & MASK
    x[d] = rotate(x[d] ^ x[a], 8)
    x[c] = (x[c] + x[d]) & MASK
    x[b] = rotate(x[b] ^ x[c], 7)


def block(key, counter):
    """One keystream block: 16 words. The nonce is zero; the counter fills words 12 and 13."""
    state = [0x61707865, 0x3320646E, 0x79622D32, 0x6B206574]
    state += list(struct.unpack("<8I", key)) + [counter & MASK, counter >> 32, 0, 0]
    x = state[:]
    for _ in range(10):
        quarter_round(x, 0, 4, 8, 12)
        quarter_round(x, 1, 5, 9, 13)
        quarter_round(x, 2, 6, 10, 14)
        quarter_round(x, 3, 7, 11, 15)
        quarter_round(x, 0, 5, 10, 15)
        quarter_round(x, 1, 6, 11, 12)
        quarter_round(x, 2, 7, 8, 13)
        quarter_round(x, 3, 4, 9, 14)
    return [(x[i] + state[i]) & MASK for i in range(16)]


class Source:
    def __init__(self, seed):
        self.key = struct.pack("<Q", seed) + bytes(24)
        self.counter = 0
        self.words = []

    def word(self):
        if not self.words:
            self.words = block(self.key, self.counter)
            self.counter += 1
        return self.words.pop(0)

    def wide(self):
        low = self.word()
        return low | (self.word() << 32)

    def draw(self, n):
        if n <= 1 << 32:
            while True:
                m = self.word() * n
                if m % (1 << 32) >= ((1 << 32) - n) % n:
                    return m >> 32
        if n == 1 << 64:
            return self.wide()
        while True:
            m = self.wide() * n
            if m % (1 << 64) >= ((1 << 64) - n) % n:
                return m >> 64


RELATIVE = ["Forward", "Backward", "Left", "Right", "Up", "Down"]
COMPASS = ["North", "East", "South", "West"]
COMPASS8 = ["North", "North-East", "East", "South-East", "South", "South-West", "West",
            "North-West"]
ANSWERS = ["No", "Yes", "Perhaps", "Doubtful", "Ask again later", "Maybe if you are lucky",
           "You bet your pants it is so!", "No, and you are horrible for asking that",
           "Shut up, stop asking me dumb questions."]
STATES = ["Alabama", "Montana", "Alaska", "Nebraska", "Arizona", "Nevada", "Arkansas",
          "New Hampshire", "California", "New Jersey", "Colorado", "New Mexico", "Connecticut",
          "New York", "Delaware", "North Carolina", "Florida", "North Dakota", "Georgia", "Ohio",
          "Hawaii", "Oklahoma", "Idaho", "Oregon", "Illinois", "Pennsylvania", "Indiana",
          "Rhode Island", "Iowa", "South Carolina", "Kansas", "South Dakota", "Kentucky",
          "Tennessee", "Louisiana", "Texas", "Maine", "Utah", "Maryland", "Vermont",
          "Massachusetts", "Virginia", "Michigan", "Washington", "Minnesota", "West Virginia",
          "Mississippi", "Wisconsin", "Missouri", "Wyoming"]


def meets(test, face):
    kind, value = test
    if isinstance(face, float) and face != face:
        return kind == "<>"
    return {"=": face == value, "<>": face != value, "<": face < value, "<=": face <= value,
            ">": face > value, ">=": face >= value}[kind]


FUNCTIONS = {"abs": 1, "ceil": 1, "cos": 1, "exp": 1, "floor": 1, "log": 1, "max": 2,
             "min": 2, "pow": 2, "round": 1, "sign": 1, "sin": 1, "sqrt": 1, "tan": 1}


class DiceText:
    """A DICE read by the manual's grammar into nested tuples: ("num", value), ("dice", count,
    sides, faces, modifiers), ("group", parts, modifiers), (operator, operands...) and
    ("fn", name, operands)."""

    def __init__(self, text):
        self.text, self.at = text, 0

    def peek(self, length=1):
        return self.text[self.at:self.at + length]

    def take(self, word):
        if self.text.startswith(word, self.at):
            self.at += len(word)
            return True
        return False

    def spaces(self):
        while True:
            if self.peek() in (" ", "\t"):
                self.at += 1
            elif self.peek() == "[":
                end = self.text.find("]", self.at)
                self.at = len(self.text) if end < 0 else end + 1
            elif self.peek() == "#" or self.peek(2) == "//":
                self.at = len(self.text)
            elif self.peek(2) == "/*":
                end = self.text.find("*/", self.at + 2)
                self.at = len(self.text) if end < 0 else end + 2
            else:
                return

    def digits(self):
        match = re.compile(r"\d+").match(self.text, self.at)
        self.at = match.end()
        return int(match.group(0))

    def read(self):
        repeats = 1
        match = re.compile(r" *(\d+)x").match(self.text)
        if match:
            repeats, self.at = int(match.group(1)), match.end()
        return repeats, self.sum()

    def sum(self):
        left = self.product()
        while True:
            self.spaces()
            if self.peek() not in ("+", "-") or not self.peek():
                return left
            operator = "add" if self.text[self.at] == "+" else "sub"
            self.at += 1
            right = self.product()
            # rolldice's sN after the number added drops the lowest dice of the group before.
            if right[0] == "num" and isinstance(right[1], int) and re.compile(r"s\d").match(
                    self.text, self.at):
                self.at += 1
                last_dice(left)[4]["keeps"].append(("dl", self.digits()))
            left = (operator, left, right)

    def product(self):
        left = self.unary()
        while True:
            self.spaces()
            if self.peek() == "*" and self.peek(2) != "**":
                operator = "mul"
            elif self.peek() == "/" and self.peek(2) not in ("//", "/*"):
                operator = "div"
            elif self.peek() == "%":
                operator = "mod"
            else:
                return left
            self.at += 1
            right = self.unary()
            if operator == "mul" and left[0] == "dice" and right[0] == "num" and self.at < len(
                    self.text) and self.text[self.at] in "!rukds=<>fcm":
                # rolldice's 3d6*10 lets the group's modifiers go on after the number.
                self.modifiers(left)
            left = (operator, left, right)

    def unary(self):
        self.spaces()
        if self.take("-"):
            return ("neg", self.unary())
        base = self.atom()
        self.spaces()
        if self.take("^") or self.take("**"):
            return ("pow", base, self.unary())
        return base

    def atom(self):
        self.spaces()
        if self.take("("):
            inner = self.sum()
            self.spaces()
            self.take(")")
            return self.dice(inner) if self.starts_dice() else inner
        if self.take("{"):
            parts = [self.sum()]
            while True:
                self.spaces()
                if not self.take(","):
                    break
                parts.append(self.sum())
            self.take("}")
            modifiers = new_modifiers()
            self.group_modifiers(modifiers)
            return ("group", parts, modifiers)
        match = re.compile(r"\d+(\.\d+)?").match(self.text, self.at)
        if match:
            self.at = match.end()
            number = ("num", float(match.group(0)) if match.group(1) else int(match.group(0)))
            return self.dice(number) if self.starts_dice() else number
        if self.starts_dice():
            return self.dice(("num", 1))
        for name, operands in FUNCTIONS.items():
            match = re.compile(name + r" *\(").match(self.text, self.at)
            if match:
                self.at = match.end()
                arguments = [self.sum()]
                for _ in range(operands - 1):
                    self.spaces()
                    self.take(",")
                    arguments.append(self.sum())
                self.spaces()
                self.take(")")
                return ("fn", name, arguments)
        raise ValueError("not dice: " + self.text[self.at:])

    def starts_dice(self):
        return re.compile(r"d(\d|%|F|\()").match(self.text, self.at) is not None

    def dice(self, count):
        self.at += 1
        sides, faces = None, "numbered"
        if self.take("%"):
            sides = ("num", 100)
        elif self.take("F.1"):
            faces = "fudge1"
        elif self.take("F.2") or self.take("F"):
            faces = "fudge"
        elif self.take("("):
            sides = self.sum()
            self.spaces()
            self.take(")")
        else:
            sides = ("num", self.digits())
        node = ("dice", count, sides, faces, new_modifiers())
        self.modifiers(node)
        return node

    def test(self, bare):
        """The manual's TEST here: =V, <>V, !=V, <V, <=V, >V, >=V, or where bare a V alone
        (without a sign: d6!-4 is d6! less 4)."""
        match = re.compile(r"(<>|!=|<=|>=|<|>|=)(-?\d+)" + (r"|(\d+)" if bare else "")).match(
            self.text, self.at)
        if not match:
            return None
        self.at = match.end()
        if match.group(1):
            return ("<>" if match.group(1) == "!=" else match.group(1), int(match.group(2)))
        return ("=", int(match.group(3)))

    def keep(self, modifiers, letter):
        which = "h" if letter == "k" else "l"
        if self.peek() in ("h", "l") and self.peek():
            which = self.text[self.at]
            self.at += 1
        match = re.compile(r"\d*").match(self.text, self.at)
        self.at = match.end()
        modifiers["keeps"].append((letter + which, int(match.group(0) or 1)))

    def modifiers(self, node):
        modifiers, faces = node[4], node[3]
        lowest = 1 if faces == "numbered" else -1
        highest = node[2][1] if faces == "numbered" and node[2][0] == "num" else 1
        while self.at < len(self.text):
            c = self.text[self.at]
            if c == "!":
                self.at += 1
                modifiers["explode"] = "compound" if self.take("!") else "explode"
                modifiers["penetrate"] = self.take("p")
                modifiers["explode on"] = self.test(True) or ("=", highest)
            elif c == "r":
                self.at += 1
                modifiers["once"] = self.take("o")
                modifiers["reroll"] = self.test(True) or ("=", lowest)
            elif c == "u":
                self.at += 1
                modifiers["unique"] = "once" if self.take("o") else "always"
                modifiers["unique on"] = self.test(True)
            elif c in "kd":
                self.at += 1
                self.keep(modifiers, c)
            elif c == "s":
                self.at += 1
                if re.compile(r"\d").match(self.text, self.at):
                    modifiers["keeps"].append(("dl", self.digits()))
                else:
                    modifiers["sort"] = "descending" if self.take("d") else "ascending"
                    self.take("a")
            elif c in "=<>":
                modifiers["success"] = self.test(False)
            elif c == "f":
                self.at += 1
                modifiers["failure"] = self.test(True)
            elif self.take("cs"):
                modifiers["critical success"] = self.test(True) or ("=", highest)
            elif self.take("cf"):
                modifiers["critical failure"] = self.test(True) or ("=", lowest)
            elif self.take("min"):
                modifiers["min"] = int(re.compile(r"-?\d+").match(self.text, self.at).group(0))
                self.at = re.compile(r"-?\d+").match(self.text, self.at).end()
            elif self.take("max"):
                modifiers["max"] = int(re.compile(r"-?\d+").match(self.text, self.at).group(0))
                self.at = re.compile(r"-?\d+").match(self.text, self.at).end()
            else:
                break

    def group_modifiers(self, modifiers):
        while self.at < len(self.text):
            c = self.text[self.at]
            if c in "kd":
                self.at += 1
                self.keep(modifiers, c)
            elif c == "s":
                self.at += 1
                modifiers["sort"] = "descending" if self.take("d") else "ascending"
                self.take("a")
            elif c in "=<>":
                modifiers["success"] = self.test(False)
            elif c == "f":
                self.at += 1
                modifiers["failure"] = self.test(True)
            else:
                break


def new_modifiers():
    return {"keeps": [], "reroll": None, "once": False, "explode": None, "penetrate": False,
            "explode on": None, "unique": None, "unique on": None, "success": None,
            "failure": None, "critical success": None, "critical failure": None, "sort": None,
            "min": None, "max": None}


def last_dice(term):
    if term[0] == "dice":
        return term
    if term[0] in ("add", "sub"):
        return last_dice(term[2])
    return term[1]  # a number times dice


def kept_ranks(keeps, n):
    """The ranks, from the lowest, that every keep keeps: range(start, stop)."""
    start, stop = 0, n
    for rule, number in keeps:
        number = min(number, n)
        if rule == "kh":
            start = max(start, n - number)
        elif rule == "kl":
            stop = min(stop, number)
        elif rule == "dh":
            stop = min(stop, n - number)
        else:
            start = max(start, number)
    return start, max(start, stop)


def kept_of(keeps, values):
    """Which of values the keeps keep: of dice that tie the earlier are kept; where both ends
    are dropped the earlier of equal ones counts as the lower."""
    start, stop = kept_ranks(keeps, len(values))
    earlier_higher = stop == len(values) and start > 0
    order = sorted(range(len(values)),
                   key=lambda i: (values[i], -i if earlier_higher else i))
    kept = [False] * len(values)
    for rank in range(start, stop):
        kept[order[rank]] = True
    return kept


def piece_text(value, marks):
    text = str(value)
    for mark, shown in (("r", "r"), ("u", "u"), ("!", "!"), ("!!", "!!")):
        if mark in marks:
            text += shown
            break
    for mark in ("p", "^", "v", "**", "__"):
        if mark in marks:
            text += mark
    return "(%s)" % text if "dropped" in marks else text


def score(modifiers, value):
    return (1 if meets(modifiers["success"], value) else 0) - (
        1 if modifiers["failure"] and meets(modifiers["failure"], value) else 0)


class DiceRoller:
    """One roll by the manual's RANDOMNESS, and the dice as --separate shows them."""

    def __init__(self, source):
        self.source = source
        self.shown = []  # pieces of the line, or None while a pooled group collects
        self.first = True
        self.collect = None
        self.replay = None

    def sign(self, entry):
        """A group after " -" when subtracted, " +" when added but not first, and " |" when
        an operator or function other than + and - takes it in, but not first."""
        if entry == "-":
            self.shown.append(" -")
        elif not self.first:
            self.shown.append(" +" if entry == "+" else " |")
        self.first = False

    def value(self, node, entry="apart"):
        kind = node[0]
        if self.replay is not None and kind in ("dice", "group") and id(node) in self.replay:
            return self.replay[id(node)]
        if kind == "num":
            return node[1]
        if kind == "dice":
            return self.dice(node, entry)
        if kind == "group":
            return self.group(node, entry)
        if kind == "neg":
            return -self.value(node[1], "+" if entry == "-" else "-")
        if kind in ("add", "sub"):
            left = "+" if entry == "apart" else entry
            a = self.value(node[1], left)
            b = self.value(node[2], ({"+": "-", "-": "+"}[left]) if kind == "sub" else left)
            return a + b if kind == "add" else a - b
        # A group times a number (rolldice's 3d6*10) enters a sum as the group.
        scaled = kind == "mul" and node[2][0] == "num" and node[1][0] == "dice"
        operands = [self.value(operand, entry if scaled and at == 0 else "apart")
                    for at, operand in enumerate(node[2] if kind == "fn" else node[1:])]
        if self.collect is not None:
            return 0
        return calculate(node[1] if kind == "fn" else kind, operands)

    def roll_face(self, node, marks):
        modifiers, faces = node[4], node[3]
        drawn = self.source.draw({"numbered": self.sides, "fudge": 3, "fudge1": 6}[faces])
        face = {"numbered": drawn + 1, "fudge": drawn - 1,
                "fudge1": -1 if drawn == 0 else 1 if drawn == 5 else 0}[faces]
        marks.clear()
        if modifiers["min"] is not None and face < modifiers["min"]:
            face, marks[:] = modifiers["min"], ["^"]
        if modifiers["max"] is not None and face > modifiers["max"]:
            face, marks[:] = modifiers["max"], ["v"]
        return face

    def dice(self, node, entry):
        collect, self.collect = self.collect, None
        count = self.value(node[1])
        self.sides = self.value(node[2]) if node[3] == "numbered" else None
        sides = self.sides
        self.collect = collect
        modifiers = node[4]
        pieces, values, last = [], [], []  # every roll shown; each die; its standing piece
        firsts, seen = [], set()
        for _ in range(count):
            firsts.append(len(pieces))
            total, exploded, explosions = 0, False, 0
            while True:
                self.sides = sides
                marks = []
                face = self.roll_face(node, marks)
                for _ in range(1 if modifiers["once"] else 100):
                    if not (modifiers["reroll"] and meets(modifiers["reroll"], face)):
                        break
                    pieces.append((face, marks + ["r"]))
                    face = self.roll_face(node, marks)
                if modifiers["unique"]:
                    for _ in range(1 if modifiers["unique"] == "once" else 100):
                        on = modifiers["unique on"]
                        if face not in seen or (on and not meets(on, face)):
                            break
                        pieces.append((face, marks + ["u"]))
                        face = self.roll_face(node, marks)
                    seen.add(face)
                again = (modifiers["explode"] is not None and explosions < 100
                         and meets(modifiers["explode on"], face))
                counted = face - (1 if modifiers["penetrate"] and explosions > 0 else 0)
                if modifiers["explode"] == "explode":
                    piece_marks = marks + (["!"] if again else []) + (
                        ["p"] if again and modifiers["penetrate"] else [])
                    pieces.append((counted, piece_marks))
                    values.append(counted)
                    last.append(len(pieces) - 1)
                    if again:
                        firsts.append(len(pieces))
                else:
                    total += counted
                    standing = marks
                exploded = exploded or again
                if not again:
                    break
                explosions += 1
            if modifiers["explode"] != "explode":
                marks = (["!!"] + (["p"] if modifiers["penetrate"] else [])) if exploded else standing
                pieces.append((total, marks))
                values.append(total)
                last.append(len(pieces) - 1)
        kept = kept_of(modifiers["keeps"], values) if modifiers["keeps"] else [True] * len(values)
        for die, standing in enumerate(last):
            face, marks = pieces[standing]
            marks = marks + ([] if kept[die] else ["dropped"])
            if modifiers["critical success"] and meets(modifiers["critical success"], face):
                marks.append("**")
            if modifiers["critical failure"] and meets(modifiers["critical failure"], face):
                marks.append("__")
            pieces[standing] = (face, marks)
        rolled = (pieces, values, firsts, last)
        if self.collect is not None:
            self.collect.append((node, entry, rolled, [d for d in range(len(values)) if kept[d]]))
            return 0
        self.sign(entry)
        self.shown.append(self.dice_text(node, rolled))
        return sum(die_value(modifiers, values[d]) for d in range(len(values)) if kept[d])

    def dice_text(self, node, rolled):
        pieces, values, firsts, last = rolled
        order = range(len(values))
        if node[4]["sort"]:
            order = sorted(order, key=lambda d: -values[d] if node[4]["sort"] == "descending"
                           else values[d])
            return "".join(" " + piece_text(*pieces[at]) for d in order
                           for at in range(firsts[d], last[d] + 1))
        return "".join(" " + piece_text(*piece) for piece in pieces)

    def group(self, node, entry):
        if self.collect is not None:
            collect, self.collect = self.collect, None
            value = self.group(node, entry)
            self.collect = collect
            self.recorded.append((id(node), value))
            return value
        parts, modifiers = node[1], node[2]
        if len(parts) == 1 and modifiers["keeps"]:
            return self.pooled(node, entry)
        line, first = self.shown, self.first
        texts, values = [], []
        for part in parts:
            self.shown, self.first = [], True
            values.append(self.value(part))
            # A part without dice shows its value.
            texts.append("".join(self.shown) or " " + dice_value_text(values[-1]))
        self.shown, self.first = line, first
        kept = [True] * len(values)
        if modifiers["keeps"]:
            # What is no number ranks lowest.
            key = lambda i: -float("inf") if values[i] != values[i] else values[i]
            by_value = sorted(range(len(values)), key=key)
            # Equal parts share a rank, so that the dice's rule for ties decides between them.
            ranks = [0] * len(values)
            for rank, part in enumerate(by_value):
                tie = rank > 0 and key(part) == key(by_value[rank - 1])
                ranks[part] = ranks[by_value[rank - 1]] if tie else rank
            kept = kept_of(modifiers["keeps"], ranks)
        self.sign(entry)
        self.shown.append(" {" + ",".join(
            text if kept[i] or not text else " (" + text[1:] + ")" for i, text in enumerate(texts))
            + " }")
        if modifiers["success"]:
            return sum(score(modifiers, values[i]) for i in range(len(values)) if kept[i])
        return sum(values[i] for i in range(len(values)) if kept[i])

    def pooled(self, node, entry):
        line, first = self.shown, self.first
        outer_recorded = getattr(self, "recorded", [])
        self.collect, self.recorded, self.shown = [], [], []
        self.value(node[1][0])
        nested, collected, self.collect = "".join(self.shown), self.collect, None
        values = [rolled[1][d] for _, _, rolled, pool in collected for d in pool]
        kept = iter(kept_of(node[2]["keeps"], values))
        replay, text, first_here = dict(self.recorded), [], True
        self.recorded = outer_recorded
        for dice, sign, rolled, pool in collected:
            total = 0
            for d in pool:
                if next(kept):
                    total += die_value(dice[4], rolled[1][d])
                else:
                    face, marks = rolled[0][rolled[3][d]]
                    rolled[0][rolled[3][d]] = (face, marks + ["dropped"])
            replay[id(dice)] = total
            self.shown, self.first = text, first_here
            self.sign(sign)
            text.append(self.dice_text(dice, rolled))
            first_here = False
        outer_replay, self.replay, self.shown = self.replay, replay, []
        value = self.value(node[1][0])
        self.replay, self.shown, self.first = outer_replay, line, first
        self.sign(entry)
        self.shown.append(" {" + "".join(text) + nested + " }")
        if node[2]["success"]:
            return score(node[2], value)
        return value


def die_value(modifiers, value):
    return score(modifiers, value) if modifiers["success"] else value


def whole_or_none(value):
    """A value that must be whole: what is no number (or infinite) is 0."""
    return int(value) if value == value and abs(value) != float("inf") else 0


def calculate(operator, operands):
    import decimal
    import math
    a = operands[0]
    b = operands[1] if len(operands) > 1 else None
    if operator == "mul":
        return a * b
    if operator == "div":
        try:
            return a / b
        except ZeroDivisionError:
            return math.nan if a == 0 or a != a else math.copysign(math.inf, a) * (
                -1 if str(float(b)).startswith("-") else 1)
    if operator == "mod":
        if b == 0:
            return a
        if isinstance(a, int) and isinstance(b, int):
            return a % b
        quotient = a / b
        return a - b * (math.floor(quotient) if math.isfinite(quotient) else quotient)
    if operator in ("pow",):
        if isinstance(a, int) and isinstance(b, int) and b >= 0:
            return a ** b
        try:
            return math.pow(a, b)
        except (ValueError, OverflowError):
            return math.nan
    functions = {
        "abs": lambda: abs(a),
        "sign": lambda: (a > 0) - (a < 0),
        "ceil": lambda: a if isinstance(a, int) else whole_or_none(math.ceil(a) if a == a and abs(a) != math.inf else a),
        "floor": lambda: a if isinstance(a, int) else whole_or_none(math.floor(a) if a == a and abs(a) != math.inf else a),
        "round": lambda: a if isinstance(a, int) else whole_or_none(
            int(decimal.Decimal(a).quantize(1, rounding=decimal.ROUND_HALF_UP))
            if math.isfinite(a) else a),
        "max": lambda: max(a, b) if a == a and b == b else math.nan,
        "min": lambda: min(a, b) if a == a and b == b else math.nan,
        "pow": lambda: calculate("pow", operands),
        "exp": lambda: math.exp(a),
        "log": lambda: math.log(a) if a > 0 else (-math.inf if a == 0 else math.nan),
        "sqrt": lambda: math.sqrt(a) if a >= 0 else math.nan,
        "sin": lambda: math.sin(a),
        "cos": lambda: math.cos(a),
        "tan": lambda: math.tan(a),
    }
    return functions[operator]()


def dice_value_text(value):
    """A total as the manual prints it: a whole one in full, another rounded to two decimals
    as the package prints its totals."""
    import decimal
    import math
    if isinstance(value, int):
        return str(value)
    if value != value:
        return "NaN"
    if value in (math.inf, -math.inf):
        return "Infinity" if value > 0 else "-Infinity"
    if abs(value) < 1e21:
        exact = decimal.Decimal(value)
        value = float(exact.quantize(decimal.Decimal("0.01"), rounding=decimal.ROUND_HALF_UP))
    if value == 0:
        return "0"
    sign, digits, exponent = decimal.Decimal(repr(value)).normalize().as_tuple()
    digits = "".join(map(str, digits))
    point = len(digits) + exponent  # the decimal point's place after the first digit's
    text = "-" if sign else ""
    if point > 21 or point < -5:
        text += digits[0] + ("." + digits[1:] if len(digits) > 1 else "")
        return text + "e%s%d" % ("+" if point - 1 >= 0 else "-", abs(point - 1))
    if point >= len(digits):
        return text + digits + "0" * (point - len(digits))
    if point > 0:
        return text + digits[:point] + "." + digits[point:]
    return text + "0." + "0" * -point + digits


def lines_of(text, end="\n"):
    entries = []
    for entry in text.split(end):
        if end == "\n" and entry.endswith("\r"):
            entry = entry[:-1]
        if entry:
            entries.append(entry)
    return entries


def shuffled(source, slots, wanted):
    """Places 0 to wanted - 1 of slots after swapping each place i with i + a draw below
    len(slots) - i, as printed."""
    out = []
    for index in range(min(wanted, len(slots))):
        other = index + source.draw(len(slots) - index)
        slots[index], slots[other] = slots[other], slots[index]
        out.append(slots[index])
    return out


def range_shuffled(source, low, high, wanted):
    """The range low..high in rising order, shuffled as above, keeping only moved places."""
    n, moved, out = high - low + 1, {}, []
    for index in range(min(wanted, n)):
        other = index + source.draw(n - index)
        out.append(low + moved.get(other, other))
        moved[other] = moved.get(index, index)
    return out


def weighted(source, entries, wanted, repeat):
    weights, names = [], []
    for entry in entries:
        weight, name = re.fullmatch(r"(\d+)[ \t](.*)", entry, re.S).groups()
        weights.append(int(weight))
        names.append(name)
    out = []
    while len(out) < wanted and sum(weights) > 0:
        point, index = source.draw(sum(weights)), 0
        while sum(weights[:index + 1]) <= point:
            index += 1
        out.append(names[index])
        if not repeat:
            weights[index] = 0
    return out


def run(arguments, text):
    """What the command line asks for, by the contract: what it prints; None for a command
    whose draws this check does not know yet."""
    seed, count, repeat, separate, operands, ended = None, None, False, False, [], False
    files, end, span, weigh, size = [], "\n", None, False, None
    valued = {"--count": "count", "-n": "count", "--seed": "seed", "--file": "file", "-f": "file",
              "--input-range": "range", "-i": "range", "--size": "size"}
    words = iter(arguments)
    for word in words:
        name = word.split("=", 1)[0]
        if ended or not word.startswith("-") or word == "-" or word[1].isdigit():
            operands.append(word)
        elif word == "--":
            ended = True
        elif name in valued or word[:2] in valued:
            if name in valued:
                value = word.split("=", 1)[1] if "=" in word else next(words)
                kind = valued[name]
            else:
                value = word[2:] or next(words)
                kind = valued[word[:2]]
            if kind == "seed":
                seed = int(value)
            elif kind == "count":
                count = int(value)
            elif kind == "file":
                files.append(value)
            elif kind == "range":
                low, high = re.fullmatch(r"(-?\d+)-(-?\d+)", value).groups()
                span = (int(low), int(high))
            else:
                size = int(value)
        elif word in ("-r", "--repeat"):
            repeat = True
        elif word in ("-s", "--separate"):
            separate = True
        elif word in ("-z", "--zero-terminated"):
            end = "\0"
        elif word in ("-w", "--weighted"):
            weigh = True
        else:
            raise ValueError("an option this check does not know: " + word)
    if seed is None:
        raise ValueError("a case without --seed")
    command, operands = operands[0], operands[1:]
    source, out = Source(seed), []
    times = 1 if count is None else count

    def entries_of(operands):
        if files:
            if any(name != "-" for name in files):
                raise ValueError("a case that reads a file other than standard input")
            return operands + lines_of(text, end)
        return operands if operands else lines_of(text, end)

    if command == "coin":
        flips = int(operands[0]) if operands else 1
        results = ["Heads" if source.draw(2) == 0 else "Tails" for _ in range(flips)]
        heads = results.count("Heads")
        out = results + ["You got %d heads" % heads, "You got %d tails" % (flips - heads)]
    elif command == "number":
        lower, upper = int(operands[0]), int(operands[1])
        out = [str(lower + source.draw(upper - lower)) for _ in range(times)]
    elif command == "table":
        minimum, maximum, columns, rows = (int(operand) for operand in operands)
        out = [" ".join(str(minimum + source.draw(maximum - minimum + 1)) for _ in range(columns))
               for _ in range(rows)]
    elif command == "direction":
        names = {"relative": RELATIVE, "compass": COMPASS, "compass8": COMPASS8}
        chosen = names[operands[0] if operands else "relative"]
        out = [chosen[source.draw(len(chosen))] for _ in range(times)]
    elif command == "8ball":
        out = [ANSWERS[source.draw(len(ANSWERS))] for _ in range(times)]
    elif command == "state":
        out = [STATES[source.draw(len(STATES))] for _ in range(times)]
    elif command == "roll":
        for dice in operands or ["d6"]:
            repeats, tree = DiceText(dice).read()
            for _ in range(times * repeats):
                roller = DiceRoller(source)
                total = dice_value_text(roller.value(tree))
                shown = "".join(roller.shown)
                out.append("%s:%s = %s" % (dice, shown, total) if separate else total)
    elif command == "pick" and span is not None:
        low, high = span
        if repeat:
            out = [str(low + source.draw(high - low + 1)) for _ in range(times)]
        else:
            out = [str(number) for number in range_shuffled(source, low, high, times)]
    elif command == "pick" and weigh:
        out = weighted(source, entries_of(operands), times, repeat)
    elif command == "pick":
        entries = entries_of(operands)
        if repeat:
            out = [entries[source.draw(len(entries))] for _ in range(times)]
        elif times > 0:
            slots = []
            for index, entry in enumerate(entries):
                if index < times:
                    slots.append(entry)
                else:
                    slot = source.draw(index + 1)
                    if slot < times:
                        slots[slot] = entry
            out = shuffled(source, slots, len(slots))
    elif command == "teams":
        if size is None:
            teams, operands = int(operands[0]), operands[1:]
        entries = shuffled(source, entries_of(operands), len(entries_of(operands)))
        if size is not None:
            teams = -(-len(entries) // size)
        quotient, remainder = divmod(len(entries), teams)
        for team in range(teams):
            members = quotient + (1 if team < remainder else 0)
            chosen, entries = entries[:members], entries[members:]
            if end == "\0":
                out += ["%d\t%s" % (team + 1, entry) for entry in chosen]
            else:
                out.append("Team %d: %s" % (team + 1, ", ".join(chosen)))
    else:
        return None
    return "".join(line + end for line in out)


def page_text(path, section):
    """A section of the manual page as plain text, one line a paragraph: roff's requests
    dropped, the words of its font macros kept (those that alternate fonts joined without a
    space), its escapes made the characters they print."""
    lines = open(path, encoding="utf-8").read().split("\n")
    start = lines.index(".SH " + section)
    end = next((at for at in range(start + 1, len(lines)) if lines[at].startswith(".SH ")),
               len(lines))
    pieces = []
    for line in lines[start + 1:end]:
        if line.startswith("."):
            request, _, rest = line[1:].partition(" ")
            words = [quoted or bare for quoted, bare in re.findall(r'"([^"]*)"|(\S+)', rest)]
            if request in ("B", "I"):
                pieces.append(" ".join(words))
            elif len(request) == 2 and set(request) <= set("BIR"):
                pieces.append("".join(words))
            else:
                pieces.append("\n")
        else:
            pieces.append(line)
    text = " ".join(pieces)
    for escape, character in (("\\fI", ""), ("\\fB", ""), ("\\fR", ""), ("\\fP", ""),
                              ("\\-", "-"), ("\\~", " "), ("\\(<=", "\u2264"),
                              ("\\(mu", "\u00d7"), ("\\(aq", "'"), ("\\&", ""), ("\\e", "\\")):
        text = text.replace(escape, character)
    return re.sub(r" *\n[ \n]*", "\n", re.sub(r"[ \t]+", " ", text)).strip()


# What this check computes, in the words of the manual's RANDOMNESS, each as the page must
# say it: the stream and the key (Source), the draws (Source.draw), and what each command
# draws (run), its lists those above.
RULES = [
    "The keystream of ChaCha20 as RFC 8439 defines it (20 rounds, a 32-byte key, a 12-byte "
    "nonce of zeros, the block counter from 0), read as consecutive little-endian unsigned "
    "32-bit words.",
    "After 2^32 blocks the block counter carries into the state's word 13, as in the original "
    "64-bit counter layout, so the stream does not repeat.",
    "With --seed=N, N as 8 little-endian bytes, then 24 zero bytes.",
    "For 1 \u2264 n \u2264 2^32: take the next word x, let m = x\u00d7n in 64 bits; while m mod 2^32 "
    "is below (2^32 - n) mod n, take the next word and compute m again; the draw is m >> 32 "
    "(Lemire's method).",
    "For 2^32 < n < 2^64: the same with 64-bit values, each made of two words, the first the "
    "low half, a 128-bit product, 2^64 in place of 2^32, and the product's high half.",
    "For n = 2^64 the draw is the 64-bit value itself.",
    "Every draw takes at least one word, a draw below 1 too.",
    "Each list is in the order of the menu's tool, and a draw below the list's length picks "
    "its entry: coin draws below 2 for each flip (0 is Heads, 1 Tails); ",
    "direction below %d (%s), below %d for compass (%s) and below %d for compass8 (%s); "
    % (len(RELATIVE), ", ".join(RELATIVE), len(COMPASS), ", ".join(COMPASS), len(COMPASS8),
       ", ".join(COMPASS8)),
    "8ball below %d (%s); " % (len(ANSWERS), ", ".join(ANSWERS)),
    "state below %d, in the menu's order (%s)." % (len(STATES), ", ".join(STATES)),
    "number L U prints L + a draw below U - L.",
    "table MIN MAX C R prints each cell, in printing order, as MIN + a draw below MAX - MIN + 1.",
    "roll takes each DICE in turn and rolls it --count times (once when not given), each of "
    "its N dice as 1 + a draw below S, one after another.",
    "A roll works the expression out left to right: of every operator and function the left "
    "operand first, of a roll group its parts in order, and of a group its count, then its "
    "sides, then its dice one after the other.",
    "Each die draws d below its sides (100 for d%, 3 for dF, 6 for dF.1) and shows 1 + d (d - 1 "
    "for a fudge die; for dF.1 -1 when d is 0, +1 when it is 5, and 0 otherwise), then at least "
    "its min and at most its max.",
    "While that face meets the reroll test, up to 100 times (once for ro), the next draw is the "
    "die rolled again, and its face takes the place of the last.",
    "Then, while the face that stands is that of an earlier roll of the group (and meets the "
    "unique test, when there is one), up to 100 times (once for uo), the next draw is the die "
    "rolled again the same way, without the reroll test.",
    "When the face that stands meets the explosion test and the die has exploded fewer than 100 "
    "times, the next draw is its explosion's die, rolled again the same way; only then comes the "
    "next die.",
    "pick reads its entries (the operands, or the lines of standard input) once, in order, "
    "into a sample of m slots, where m is --count (1 when not given), so its memory follows m, "
    "not the input: entry i (counting from 0) below m takes slot i; a later entry i draws j "
    "below i + 1 and takes slot j if j < m. At the end, for i from 0 while slots are filled, "
    "it draws j = i + a draw below (filled slots - i), swaps slots i and j and prints slot i. "
    "With --repeat it keeps every entry and prints, each time, the entry at a draw below "
    "their number. --count 0 draws nothing.",
]


def check_page(path):
    """The page against what this check computes: every rule of RULES in its words, and the
    page's own example as this computes it; returns the number of failures."""
    text = page_text(path, "RANDOMNESS")
    failures = 0
    for rule in RULES:
        if rule not in text:
            failures += 1
            print("FAIL the manual no longer says what this check computes:\n  %s" % rule)
    example = re.search(r"For example, (vql [^\n]*?) prints ((?:-?\d+, )*-?\d+ and -?\d+), "
                        r"one a line", text)
    if example is None:
        failures += 1
        print("FAIL the manual's example of a seeded run was not found")
    else:
        printed = "".join(number + "\n" for number in re.findall(r"-?\d+", example.group(2)))
        computed = run(example.group(1).split()[1:], "")
        if computed != printed:
            failures += 1
            print("FAIL the manual's example %s\n  page: %r\n  contract: %r"
                  % (example.group(1), printed, computed))
    return failures


def unescaped(text):
    return text.replace("\\n", "\n").replace("\\r", "\r")


def check(path, manual=MANUAL):
    """Every case of the file against the contract, and the contract against the manual's
    words; returns the exit status."""
    page_failures = check_page(manual)
    cases = []
    for line in open(path, encoding="utf-8").read().split("\n"):
        if line.startswith("$ vql"):
            cases.append({"line": line, "arguments": line[5:].split(), "input": "", "output": []})
        elif line.startswith("# ") or not cases:
            continue
        elif line.startswith("< "):
            cases[-1]["input"] += unescaped(line[2:])
        else:
            cases[-1]["output"].append(line)
    failures = 0
    unknown = 0
    for case in cases:
        recorded = "".join(line + "\n" for line in case["output"])
        # The file ends with a line end, which splitting leaves as an empty last line.
        if case is cases[-1] and recorded.endswith("\n\n"):
            recorded = recorded[:-1]
        expected = run(case["arguments"], case["input"])
        if expected is None:
            unknown += 1
            print("SKIP %s: a command whose draws this check does not know" % case["line"])
        elif recorded != expected:
            failures += 1
            print("FAIL %s\n  recorded: %r\n  contract: %r" % (case["line"], recorded[:300], expected[:300]))
    print("%d passed, %d failed, %d skipped" % (len(cases) - failures - unknown, failures, unknown))
    return 1 if failures or page_failures or not cases else 0


if __name__ == "__main__":
    sys.exit(check(*sys.argv[1:3]))
