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
    return {"=": face == value, "<": face < value, "<=": face <= value, ">": face > value,
            ">=": face >= value}[kind]



def read_test(text, at, bare):
    """The manual's TEST at text[at:]: a face V or =V, <V, <=V, >V, >=V (a bare V only where
    bare); (test, where it ends) or (None, at)."""
    match = re.compile(r"(=|<=|>=|<|>)(-?\d+)" + (r"|(\d+)" if bare else "")).match(text, at)
    if not match:
        return None, at
    if match.group(1):
        return (match.group(1), int(match.group(2))), match.end()
    return ("=", int(match.group(3))), match.end()


def read_dice(text):
    """A DICE as the manual writes it: ([K]x, groups, the whole numbers added up). A group is a
    dict of its count, sides, fudge, sign and modifiers."""
    repeats = 1
    match = re.match(r"(\d+)x", text)
    at = 0
    if match:
        repeats, at = int(match.group(1)), match.end()
    groups, constant, sign = [], 0, 1
    last_was_group = False
    while True:
        match = re.compile(r"(\d*)d(\d+|%|F)").match(text, at)
        if match:
            group = {"count": int(match.group(1) or 1), "fudge": match.group(2) == "F",
                     "sides": {"%": 100, "F": 3}.get(match.group(2)) or int(match.group(2) or 0),
                     "sign": sign, "keep": None, "reroll": None, "once": False,
                     "explode": None, "compound": False, "success": None, "failure": None,
                     "times": 1}
            at = match.end()
            at = read_modifiers(text, at, group)
            groups.append(group)
            last_was_group = True
        else:
            match = re.compile(r"\d+").match(text, at)
            constant += sign * int(match.group(0))
            at = match.end()
            # rolldice's sN after the number added drops the lowest dice of the group before.
            if last_was_group and text.startswith("s", at):
                at = read_modifiers(text, at, groups[-1])
            last_was_group = False
        if at == len(text):
            return repeats, groups, constant
        sign = 1 if text[at] == "+" else -1
        at += 1


def read_modifiers(text, at, group):
    highest = group["sides"] if not group["fudge"] else 1
    while at < len(text):
        c = text[at]
        if c == "!":
            at += 1
            if text.startswith("!", at):
                group["compound"], at = True, at + 1
            test, at = read_test(text, at, True)
            group["explode"] = test or ("=", highest)
        elif c == "r":
            at += 1
            if text.startswith("o", at):
                group["once"], at = True, at + 1
            group["reroll"], at = read_test(text, at, True)
        elif c in "kds":
            # khN kN: the N highest kept; klN: the N lowest; dhN: N highest dropped;
            # dlN dN sN: N lowest dropped. N is 1 when left out.
            at += 1
            which = "h" if c == "k" else "l"
            if at < len(text) and text[at] in "hl":
                which, at = text[at], at + 1
            match = re.compile(r"\d*").match(text, at)
            number, at = int(match.group(0) or 1), match.end()
            group["keep"] = ("keep" if c == "k" else "drop", which, number)
        elif c in "=<>":
            group["success"], at = read_test(text, at, False)
        elif c == "f":
            group["failure"], at = read_test(text, at + 1, True)
        elif c == "*":
            match = re.compile(r"\d+").match(text, at + 1)
            group["times"], at = int(match.group(0)), match.end()
        else:
            break
    return at


def roll_dice(groups, constant, source):
    """One roll by the manual's RANDOMNESS: (the dice as --separate shows them, the total)."""
    shown, total = "", constant
    for number, group in enumerate(groups):
        if number > 0 or group["sign"] < 0:
            shown += " +" if group["sign"] > 0 else " -"
        pieces, values = [], []
        for _ in range(group["count"]):
            rolls = []  # every roll of this die: (face, rerolled, exploded)
            explosions = 0
            while True:
                face = roll_face(group, source)
                for _ in range(1 if group["once"] else 100):
                    if not (group["reroll"] and meets(group["reroll"], face)):
                        break
                    rolls.append((face, "r"))
                    face = roll_face(group, source)
                again = (group["explode"] is not None and explosions < 100
                         and meets(group["explode"], face))
                rolls.append((face, "!" if again else ""))
                if not again:
                    break
                explosions += 1
            faces = [face for face, mark in rolls if mark != "r"]
            if group["explode"] and not group["compound"]:
                # Each roll of an exploding die is a die of its own, marked as it shows.
                pieces += ["%d%s" % roll for roll in rolls]
                if group["success"]:
                    values.append(sum(score(group, face) for face in faces))
                else:
                    values.append(sum(faces))
            else:
                compounded = "!!" if len(faces) > 1 else ""
                pieces += ["%d%s" % roll for roll in rolls if roll[1] == "r"]
                pieces.append("%d%s" % (sum(faces), compounded))
                values.append(score(group, sum(faces)) if group["success"] else sum(faces))
        kept = list(range(len(values)))
        if group["keep"]:
            rule, which, number = group["keep"]
            number = min(number, len(values))
            keep = number if rule == "keep" else len(values) - number
            # keep the highest of kh and dl; of ties, the earlier ones.
            highest = (rule == "keep") == (which == "h")
            order = sorted(kept, key=lambda i: (-values[i] if highest else values[i], i))
            kept = sorted(order[:keep])
            shown_at = [i for i, piece in enumerate(pieces) if not piece.endswith("r")]
            for die in set(range(len(values))) - set(kept):
                pieces[shown_at[die]] = "(%s)" % pieces[shown_at[die]]
        shown += "".join(" " + piece for piece in pieces)
        total += group["sign"] * group["times"] * sum(values[i] for i in kept)
    return shown, total


def roll_face(group, source):
    drawn = source.draw(group["sides"])
    return drawn - 1 if group["fudge"] else drawn + 1


def score(group, value):
    return (1 if meets(group["success"], value) else 0) - (
        1 if group["failure"] and meets(group["failure"], value) else 0)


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


def bag_drawn(source, entries, given, wanted):
    """pick --bag: the entries left in the round shuffled as above, and past them a new round
    of the others for the rest of the count; returns what is printed and the round's given."""
    left = [entry for entry in entries if entry not in given]
    if not left:
        given, left = [], list(entries)
    out = shuffled(source, left, wanted)
    given = given + out
    if wanted > len(out) and len(entries) > len(out):
        rest = [entry for entry in entries if entry not in out]
        given = shuffled(source, rest, wanted - len(out))
        out = out + given
    return out, given


def run(arguments, text):
    """What the command line asks for, by the contract: what it prints; None for a command
    whose draws this check does not know yet."""
    seed, count, repeat, separate, operands, ended = None, None, False, False, [], False
    files, end, span, weigh, size, bag, left = [], "\n", None, False, None, None, False
    valued = {"--count": "count", "-n": "count", "--seed": "seed", "--file": "file", "-f": "file",
              "--input-range": "range", "-i": "range", "--size": "size",
              "--bag": "bag"}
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
            elif kind == "bag":
                bag = value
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
        elif word == "--left":
            left = True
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
            repeats, groups, constant = read_dice(dice)
            for _ in range(times * repeats):
                shown, total = roll_dice(groups, constant, source)
                out.append("%s:%s = %d" % (dice, shown, total) if separate else str(total))
    elif command == "pick" and span is not None:
        low, high = span
        if repeat:
            out = [str(low + source.draw(high - low + 1)) for _ in range(times)]
        else:
            out = [str(number) for number in range_shuffled(source, low, high, times)]
    elif command == "pick" and bag is not None:
        # Each case runs on a bag of its own that has given nothing yet.
        entries = []
        for entry in entries_of(operands):
            if entry not in entries:
                entries.append(entry)
        if left:
            out = entries
        elif times > 0:
            out, _ = bag_drawn(source, entries, [], times)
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
    "pick reads its entries (the operands, or the lines of standard input) once, in order, "
    "into a sample of m slots, where m is --count (1 when not given), so its memory follows m, "
    "not the input: entry i (counting from 0) below m takes slot i; a later entry i draws j "
    "below i + 1 and takes slot j if j < m. At the end, for i from 0 while slots are filled, "
    "it draws j = i + a draw below (filled slots - i), swaps slots i and j and prints slot i. "
    "With --repeat it keeps every entry and prints, each time, the entry at a draw below "
    "their number. --count 0 draws nothing.",
    "pick --bag NAME reads every entry, in order, and keeps the first of each text. The entries "
    "left are those the bag has not given in its round, in the order read; when none is left, a "
    "new round begins and every entry is left. With m the count (--count, 1 when not given) and "
    "n the number of entries left, for i from 0 while i < m and i < n, it draws j = i + a draw "
    "below (n - i), swaps places i and j of the entries left and prints place i. When m > n and "
    "there are more entries than n, a new round begins, and the entries given before in the old "
    "round, in the order read, are drawn from the same way for the remaining m - n.",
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
