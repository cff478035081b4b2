/*
 * Turns a BagState into the checksummed text of its file and back. Decoding checks the first line,
 * then the format number, then the ending and the checksum, and reads the entries last. That order
 * picks the refusal: a later format is reported as such even when its checksum line is absent or
 * laid out differently. Reader takes the text from the front and hands out views into the caller's
 * bytes, so those must outlive it.
 */
#include "bags/bag_state.h"

#include <array>
#include <charconv>
#include <optional>
#include <unordered_set>

namespace {

constexpr std::string_view magicLine = "vql bag\n";
constexpr std::string_view checksumLabel = "crc32 ";
// "crc32 " and eight hex digits and the line end.
constexpr std::size_t checksumLineSize = 6 + 8 + 1;

// Each item is one byte carried through eight shift-and-xor steps, worked out at compile time, so
// crc32 needs one look-up per byte. For byte 128, seven shifts leave 1 and the eighth gives
// 0xEDB88320.
constexpr std::array<std::uint32_t, 256> crcTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t value = byte;
        for (int bit = 0; bit < 8; ++bit) {
            value = (value & 1) != 0 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
        }
        table[byte] = value;
    }
    return table;
}();

// Fills from the right, four bits at a time, and keeps leading zeros: 0x1A gives "0000001a". The
// checksum line's fixed size depends on that.
std::string hex8(std::uint32_t value) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text(8, '0');
    for (int place = 7; place >= 0; --place, value >>= 4) {
        text[static_cast<std::size_t>(place)] = digits[value & 0xF];
    }
    return text;
}

BagStateError damaged(const std::string& why) {
    return BagStateError(BagRefusal::Damaged, "is damaged: " + why);
}

// Reads the file's lines and entries from the front, refusing what is not as written.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}

    // "LABEL NUMBER\n": the number, decimal without a leading zero.
    std::uint64_t numberLine(std::string_view label) {
        if (!rest_.starts_with(label) || !rest_.substr(label.size()).starts_with(' ')) {
            throw damaged("no '" + std::string(label) + "' line where one belongs");
        }
        rest_.remove_prefix(label.size() + 1);
        const std::uint64_t value = number('\n');
        return value;
    }

    // "LENGTH:BYTES\n": the bytes.
    std::string_view entry() {
        const std::uint64_t length = number(':');
        // The length must be below the size left, because the line end after the entry is looked
        // at too. With "a\nb\n" left and length 3, the entry is "a\nb" and rest_[3] is its line
        // end. An empty entry is refused.
        if (length == 0 || length >= rest_.size() || rest_[length] != '\n') {
            throw damaged("an entry's length does not match its bytes");
        }
        const std::string_view bytes = rest_.substr(0, length);
        rest_.remove_prefix(length + 1);
        return bytes;
    }

    bool atEnd() const { return rest_.empty(); }
    std::size_t left() const { return rest_.size(); }

  private:
    // Reads digits up to end and drops both. from_chars takes no sign or space for an unsigned
    // value and reports overflow as an error. With ':' as end, "12:" gives 12 and "0:" gives 0,
    // but "012:" is refused, so each number has one spelling. The length tests come before the
    // look at rest_[length].
    std::uint64_t number(char end) {
        std::uint64_t value = 0;
        const auto [stop, error] =
            std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
        const auto length = static_cast<std::size_t>(stop - rest_.data());
        if (error != std::errc() || length == 0 || length >= rest_.size() || rest_[length] != end ||
            (rest_[0] == '0' && length > 1)) {
            throw damaged("a number that is not one");
        }
        rest_.remove_prefix(length + 1);
        return value;
    }

    std::string_view rest_;
};

}  // namespace

std::uint32_t crc32(std::string_view bytes) {
    // Starting from all ones makes leading zero bytes count; from 0 they would leave the value at
    // 0. Empty input gives 0.
    std::uint32_t value = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        value = crcTable[(value ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (value >> 8);
    }
    return value ^ 0xFFFFFFFFu;
}

// Writes the state unchecked: the round must be at least 1 and the entries non-empty and distinct,
// or decodeBagState refuses the file.
std::string encodeBagState(const BagState& state) {
    std::string bytes(magicLine);
    bytes += "format " + std::to_string(bagFormat) + "\n";
    bytes += "round " + std::to_string(state.round) + "\n";
    bytes += "given " + std::to_string(state.given.size()) + "\n";
    for (const std::string& entry : state.given) {
        bytes += std::to_string(entry.size()) + ":";
        bytes += entry;
        bytes += "\n";
    }
    // The right side is worked out before the append, so the checksum covers the lines above and
    // not its own.
    bytes += std::string(checksumLabel) + hex8(crc32(bytes)) + "\n";
    return bytes;
}

BagState decodeBagState(std::string_view bytes) {
    if (!bytes.starts_with(magicLine)) {
        // What a cut-short bag would start with is damage; anything else is another file.
        if (magicLine.starts_with(bytes)) {
            throw damaged(bytes.empty() ? "it is empty" : "it is cut short");
        }
        throw BagStateError(BagRefusal::Foreign, "is not a bag of vql's");
    }
    Reader header(bytes.substr(magicLine.size()));
    const std::uint64_t format = header.numberLine("format");
    if (format > bagFormat) {
        throw BagStateError(BagRefusal::Later,
                            "was written by a later vql (format " + std::to_string(format) +
                                "; this one reads format " + std::to_string(bagFormat) + ")");
    }
    if (format != bagFormat) {
        throw damaged("its format is " + std::to_string(format));
    }
    // The first test asks for at least 8 + 15 = 23 bytes, so the checksum line cannot overlap the
    // first line and body holds all of magicLine.
    if (bytes.size() < magicLine.size() + checksumLineSize ||
        !bytes.substr(bytes.size() - checksumLineSize).starts_with(checksumLabel) ||
        bytes.back() != '\n') {
        throw damaged("it is cut short");
    }
    const std::string_view body = bytes.substr(0, bytes.size() - checksumLineSize);
    // Compared as text, so upper-case digits are refused even when their value is right.
    if (bytes.substr(body.size() + checksumLabel.size(), 8) != hex8(crc32(body))) {
        throw damaged("its checksum does not match");
    }

    Reader reader(body.substr(magicLine.size()));
    // Read once more only to step past it: this reader ends where the checksum line starts, while
    // header ran over the whole file.
    reader.numberLine("format");
    BagState state;
    state.round = reader.numberLine("round");
    const std::uint64_t count = reader.numberLine("given");
    // Each entry takes at least four bytes ("1:x\n"), so a count past that is a lie.
    if (state.round == 0 || count > reader.left() / 4) {
        throw damaged("its round or count is out of range");
    }
    // The bound above also limits this request: 40 bytes left allow at most 10 entries, whatever
    // the count line says.
    state.given.reserve(count);
    // Holds views into bytes rather than copies, and those stay valid while state.given grows.
    std::unordered_set<std::string_view> seen;
    for (std::uint64_t index = 0; index < count; ++index) {
        const std::string_view entry = reader.entry();
        if (!seen.insert(entry).second) {
            throw damaged("an entry given twice");
        }
        state.given.emplace_back(entry);
    }
    // A count that is too low ends here: "given 1" followed by two entries leaves the second one
    // unread.
    if (!reader.atEnd()) {
        throw damaged("bytes after its entries");
    }
    return state;
}
