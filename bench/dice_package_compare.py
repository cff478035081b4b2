#!/usr/bin/env python3
"""Rolls each form of the dice language many times with vql and with npm's
@dice-roller/rpg-dice-roller (driven by node), both seeded, and compares the two
distributions of totals with a chi-square test of homogeneity: results with fewer than 10
rolls expected are merged into their neighbours. A form whose p-value falls below 10^-4
is reported as differing; seeded, the same forms differ or agree on every run.

Usage: dice_package_compare.py [VQL] [ROLLS]   (build/vql, 20000 rolls by default)
The package is installed with npm into build/npm on the first run.
"""
import json
import math
import os
import subprocess
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
NPM = os.path.join(ROOT, "build", "npm")

FORMS = [
    # The forms vql read before the language, which must still roll alike.
    "3d6", "4d6kh3", "2d20kl1", "5d8dh2", "4d6d1", "d%", "4dF", "2d6+1d4+3", "d20-1d4",
    "10d10>=8", "5d6=6", "d6!", "3d6!!", "2d6r<2", "3d6ro<3", "d6!>=5",
    # Arithmetic and parentheses.
    "(2d6+3)*2", "1d6+2*3", "4d8*(5+2d10)", "2d10/d20", "d15%2", "3d20^4", "(4-2)d10",
    "3d(2*6)", "1d20+-5", "2^3^2+d6",
    # Roll groups.
    "{4d6, 2d10, d4}", "{4d6,2d10}k1", "{3d20+5}>40", "{4d6+2d8}k2", "{2d6,3d6,d20}dl1",
    "{4d6,2d10}>5",
    # Functions.
    "round(4d10/3)", "floor(3d6/2)", "ceil(2d8/3)", "abs(4d10-25)", "min(4d6, 2d10)",
    "max(4d6, 2d10)", "sqrt(4d6)", "pow(d4,3)", "sign(d6-4)",
    # Spaces and descriptions.
    "4d6d1 + 5", "4d6 # fire damage", "2d10 [cold]",
    # Marks that change no total, sorting.
    "2d20cs", "4d10cs>7", "2d20cf", "4d6s", "4d6sa", "4d6sd",
    # min and max, penetrating, unique, fudge variants.
    "4d6min3", "4d6max3", "2d6!p", "2d6!!p", "4d10!p<=3", "2d10u", "2d10uo", "4d6u",
    "2d3uo", "dF.1", "4dF.1", "dF.2", "4dF.2",
    # Keeps of exploding dice, two keeps, not equal, the lowest face rerolled.
    "5d10!k2", "4d6!d1", "3d10k1dh1", "4d10dh1dl2", "2d6<>4", "2d6!<>4", "d6r", "d6ro",
    "7", "4d6kh3>=5",
]


def package_rolls(form, rolls, seed):
    script = (
        "import { DiceRoll, NumberGenerator } from '@dice-roller/rpg-dice-roller';"
        "const [form, count, seed] = process.argv.slice(1);"
        "NumberGenerator.generator.engine ="
        " NumberGenerator.engines.MersenneTwister19937.seed(Number(seed));"
        "const seen = {};"
        "for (let i = 0; i < Number(count); i++) {"
        " const t = String(new DiceRoll(form).total); seen[t] = (seen[t] || 0) + 1; }"
        "console.log(JSON.stringify(seen));")
    done = subprocess.run(["node", "--input-type=module", "-e", script, form, str(rolls),
                           str(seed)], cwd=NPM, capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        return None, done.stderr.strip().splitlines()[-1:]
    return {key: value for key, value in json.loads(done.stdout).items()}, None


def vql_rolls(vql, form, rolls, seed):
    done = subprocess.run([vql, "--seed", str(seed), "roll", "-n", str(rolls), "--", form],
                          capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        return None, done.stderr.strip()
    seen = {}
    for line in done.stdout.split():
        seen[line] = seen.get(line, 0) + 1
    return seen, None


def order(key):
    try:
        return (0, float(key))
    except ValueError:
        return (1, key)


def chi_square(first, second):
    """(statistic, degrees of freedom) of the two samples' homogeneity, merged into bins of
    at least 10 expected in each."""
    total_a, total_b = sum(first.values()), sum(second.values())
    keys = sorted(set(first) | set(second), key=order)
    bins, a, b = [], 0, 0
    for key in keys:
        a += first.get(key, 0)
        b += second.get(key, 0)
        if min((a + b) * total_a, (a + b) * total_b) >= 10 * (total_a + total_b):
            bins.append((a, b))
            a = b = 0
    if bins and (a or b):
        last = bins.pop()
        bins.append((last[0] + a, last[1] + b))
    elif a or b:
        bins.append((a, b))
    statistic = 0.0
    for a, b in bins:
        column = a + b
        for seen, total in ((a, total_a), (b, total_b)):
            expected = column * total / (total_a + total_b)
            statistic += (seen - expected) ** 2 / expected
    return statistic, len(bins) - 1


def p_value(statistic, freedom):
    """The chi-square upper tail, by Wilson and Hilferty's cube root."""
    if freedom <= 0:
        return 1.0
    z = ((statistic / freedom) ** (1 / 3) - (1 - 2 / (9 * freedom))) / math.sqrt(2 / (9 * freedom))
    return 0.5 * math.erfc(z / math.sqrt(2))


def main():
    vql = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "vql")
    rolls = int(sys.argv[2]) if len(sys.argv) > 2 else 20000
    if not os.path.isdir(os.path.join(NPM, "node_modules", "@dice-roller", "rpg-dice-roller")):
        os.makedirs(NPM, exist_ok=True)
        subprocess.run(["npm", "install", "--prefix", NPM, "@dice-roller/rpg-dice-roller@5.5"],
                       check=True, capture_output=True, timeout=600)
    alike = differ = refused = 0
    for number, form in enumerate(FORMS):
        ours, our_error = vql_rolls(vql, form, rolls, number + 1)
        theirs, their_error = package_rolls(form, rolls, number + 1)
        if ours is None or theirs is None:
            refused += 1
            print("%-20s refused: vql %s, package %s" % (form, our_error or "rolls",
                                                         their_error or "rolls"))
            continue
        statistic, freedom = chi_square(ours, theirs)
        p = p_value(statistic, freedom)
        verdict = "alike" if p >= 1e-4 else "DIFFER"
        alike += verdict == "alike"
        differ += verdict != "alike"
        print("%-20s %-6s chi-square %9.1f, %3d df, p %.3g" % (form, verdict, statistic, freedom, p))
    print("%d forms: %d alike, %d differ, %d refused by one of them" % (len(FORMS), alike, differ,
                                                                        refused))
    return 1 if differ or refused else 0


if __name__ == "__main__":
    sys.exit(main())
