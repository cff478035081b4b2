#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "command/command_arguments.h"
#include "tools/tools.h"

namespace {

// Room for the longest cell, "-9223372036854775808 " (21 characters); 24 keeps the copies
// fixed-size.
constexpr std::size_t cellWidth = 24;
// Cells formatted before they go to the console in one piece; bounds the memory a table
// needs, however big it is.
constexpr std::int64_t cellsPerBatch = 4096;
// Spans up to this size get every cell text made up front.
constexpr std::uint64_t largestPreparedSpan = 1 << 16;

// The text of a cell: its value and the space after it. When the table has at least as many
// cells as it has possible values, each possible text is made once up front, so a cell
// costs one fixed-size copy instead of a conversion.
class CellTexts {
  public:
    // span: how many values there are from minimum on, 0 for 2^64.
    CellTexts(std::int64_t minimum, std::uint64_t span, std::uint64_t cells) : minimum_(minimum) {
        if (span != 0 && span <= largestPreparedSpan && span <= cells) {
            texts_.resize(span * cellWidth);
            lengths_.resize(span);
            for (std::uint64_t offset = 0; offset < span; ++offset) {
                lengths_[offset] =
                    static_cast<unsigned char>(format(offset, &texts_[offset * cellWidth]));
                narrow_ = narrow_ && lengths_[offset] <= 16;
            }
        }
    }

    // Writes the texts of the values minimum + offsets[i], i below count, one after another
    // at out, which must have cellWidth bytes of room for each; returns where they end. The
    // kind of copy is chosen once for all of them.
    char* writeAll(const std::uint64_t* offsets, std::size_t count, char* out) const {
        if (lengths_.empty()) {
            for (std::size_t cell = 0; cell < count; ++cell) {
                out += format(offsets[cell], out);
            }
        } else if (narrow_) {
            // Most tables' texts fit in 16 bytes, and a copy of 16 is one instruction.
            for (std::size_t cell = 0; cell < count; ++cell) {
                std::memcpy(out, &texts_[offsets[cell] * cellWidth], 16);
                out += lengths_[offsets[cell]];
            }
        } else {
            for (std::size_t cell = 0; cell < count; ++cell) {
                std::memcpy(out, &texts_[offsets[cell] * cellWidth], cellWidth);
                out += lengths_[offsets[cell]];
            }
        }
        return out;
    }

  private:
    std::size_t format(std::uint64_t offset, char* out) const {
        // In unsigned arithmetic, where the sum wraps into the signed range as it should.
        const auto value = static_cast<std::int64_t>(static_cast<std::uint64_t>(minimum_) + offset);
        char* end = std::to_chars(out, out + cellWidth, value).ptr;
        *end++ = ' ';
        return static_cast<std::size_t>(end - out);
    }

    std::int64_t minimum_;
    std::vector<char> texts_;
    std::vector<unsigned char> lengths_;
    bool narrow_ = true;  // whether every prepared text has at most 16 bytes
};

// Prints rows lines of columns cells, each the value minimum + an offset and a space (but
// the last of a line when spaceAtLineEnd is false), in printing order; drawOffsets(offsets,
// count) draws the offsets of count cells at a time. span is as for CellTexts.
template <typename DrawOffsets>
void printCells(Console& console, std::int64_t minimum, std::uint64_t span, std::int32_t columns,
                std::int32_t rows, bool spaceAtLineEnd, DrawOffsets drawOffsets) {
    const CellTexts cells(minimum, span, std::uint64_t(rows) * std::uint64_t(columns));
    std::vector<char> batch(cellsPerBatch * cellWidth);
    std::vector<std::uint64_t> offsets(cellsPerBatch);
    for (std::int32_t row = 0; row < rows; ++row) {
        for (std::int64_t left = columns; left > 0; left -= cellsPerBatch) {
            char* end = batch.data();
            const auto count = static_cast<std::size_t>(std::min(left, cellsPerBatch));
            drawOffsets(offsets.data(), count);
            end = cells.writeAll(offsets.data(), count, end);
            if (!spaceAtLineEnd && left <= cellsPerBatch) {
                --end;
            }
            // Values and the spaces after them are results; the line end is not.
            console.setColour(ConsoleColour::Result);
            console.printText(
                std::string_view(batch.data(), static_cast<std::size_t>(end - batch.data())));
            console.setColour(ConsoleColour::Normal);
        }
        console.printText("\n");
    }
}

}  // namespace

void runNumberTable(ToolContext& context) {
    Console& console = context.console;
    RandomSource& random = context.random;
    if (context.reseed) {
        random.seed(context.clocks.calendarSeconds());
    }

    std::int32_t minimum = 0;
    std::int32_t maximum = 100;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    const auto notNegative = [](std::int32_t count) { return count >= 0; };
    console.printText("What is the minimum number for this table? (zero is default)\n");
    // A minimum no maximum can exceed would leave the next question without an answer.
    console.readNumber(minimum, [](std::int32_t value) { return value < INT32_MAX; });
    console.printText("What is the maximum number for this table? (100 is default)\n");
    console.readNumber(maximum, [minimum](std::int32_t value) { return minimum < value; });
    console.printText("How many colums should the table have?\n");
    console.readNumber(columns, notNegative);
    console.printText("How many rows should the table have?\n");
    console.readNumber(rows, notNegative);
    console.printText("\n\n");
    // The first value drawn is thrown away; the table starts with the second.
    random.next();
    // In 64 bits, so that the widest bounds span 2^32 values without overflow.
    const auto span = static_cast<std::uint64_t>(std::int64_t{maximum} - minimum + 1);
    const RepeatedDraw draw(span);
    printCells(console, minimum, span, columns, rows, true,
               [&](std::uint64_t* offsets, std::size_t count) {
                   for (std::size_t cell = 0; cell < count; ++cell) {
                       offsets[cell] = draw(random);
                   }
               });
    console.printText("\n");
}

void runNumberTableCommand(CommandContext& context, const CommandArguments& arguments) {
    expectOperands(arguments, 4, 4);
    const std::int64_t minimum = numberOperand(arguments.operands[0]);
    const std::int64_t maximum = numberOperand(arguments.operands[1]);
    if (maximum <= minimum) {
        throw mustBeGreater("MAX", "MIN");
    }
    const std::int32_t columns = countOperand(arguments.operands[2], "COLUMNS");
    const std::int32_t rows = countOperand(arguments.operands[3], "ROWS");
    // MAX - MIN + 1 values, wrapping to 0 (CellTexts' 2^64) for the whole 64-bit range.
    const std::uint64_t top =
        static_cast<std::uint64_t>(maximum) - static_cast<std::uint64_t>(minimum);
    printCells(context.console, minimum, top + 1, columns, rows, false,
               [&context, top](std::uint64_t* offsets, std::size_t count) {
                   context.random.drawManyUpTo(top, offsets, count);
               });
}
