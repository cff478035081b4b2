/*
 * Ties a bag's name to its files and turns the file layer's and the decoder's exceptions into a
 * BagError that names the bag. Constructing a Bag makes the folder, sets the paths and takes the
 * lock, so load, save and remove run with the lock held. Saving takes two calls: prepareSave opens
 * the new file, then save encodes the state and commits it.
 */
#include "bags/bag.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

// The one override, set by useStateFolder and read by Bag's constructor.
std::filesystem::path& stateFolderInUse() {
    static std::filesystem::path folder;
    return folder;
}

// ASCII ranges are spelled out, so the answer does not hang on the locale as std::isalnum's would.
bool nameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

bool windowsDevice(std::string_view stem) {
    std::string upper(stem);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    constexpr std::array<std::string_view, 4> devices = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(devices.begin(), devices.end(), upper) != devices.end()) {
        return true;
    }
    // "com7" is a device, while "COM0" and "COM10" are ordinary names. The size test comes first,
    // so upper[3] exists.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace

void useStateFolder(std::filesystem::path folder) {
    stateFolderInUse() = std::move(folder);
}

std::string bagNameProblem(std::string_view name) {
    if (name.empty()) {
        return "a bag's name is not empty";
    }
    if (name.size() > bagNameLimit) {
        return "a bag's name has at most " + std::to_string(bagNameLimit) + " characters";
    }
    if (!std::all_of(name.begin(), name.end(), nameCharacter)) {
        return "a bag's name has only letters, digits, '-', '_' and '.'";
    }
    if (name.starts_with('.') || name.find("..") != std::string_view::npos) {
        return "a bag's name does not start with '.' or hold '..'";
    }
    // Only the part before the first '.' counts: "nul.old" is tested as "nul". Without a '.', find
    // gives npos and substr takes the whole name.
    if (windowsDevice(name.substr(0, name.find('.')))) {
        return "a bag's name is not a device's on Windows";
    }
    return {};
}

Bag::Bag(std::string_view name) : name_(name) {
    try {
        const std::filesystem::path folder =
            (stateFolderInUse().empty() ? stateFolder() : stateFolderInUse()) / "bags";
        makeFolders(folder);
        file_ = folder / (name_ + ".bag");
        // The lock has its own file because a save renames another file over the .bag, and a lock
        // held on that would stay with the replaced one.
        lock_ = lockFile(folder / (name_ + ".lock"));
    } catch (const BagFileError& failure) {
        throw error(failure.what());
    }
}

// Members go in reverse order of declaration, so an unfinished replacement is dropped before the
// lock is given back.
Bag::~Bag() = default;

BagState Bag::load() const {
    std::optional<std::string> bytes;
    try {
        bytes = readWholeFile(file_);
    } catch (const BagFileError& failure) {
        throw error(failure.what());
    }
    if (!bytes) {
        return BagState{};
    }
    try {
        return decodeBagState(*bytes);
    } catch (const BagStateError& refused) {
        std::string complaint = displayPath(file_) + " " + refused.what() + "; it is left as it is";
        if (refused.refusal == BagRefusal::Damaged) {
            complaint += " ('vql pick --bag " + name_ + " --empty' starts the bag afresh)";
        }
        throw error(complaint);
    }
}

void Bag::prepareSave() {
    try {
        std::filesystem::path temporary = file_;
        // Only the last extension changes: bag "a.b" goes from a.b.bag to a.b.new.
        temporary.replace_extension(".new");
        replacement_ = beginReplacement(file_, temporary);
    } catch (const BagFileError& failure) {
        throw error(failure.what());
    }
}

void Bag::save(const BagState& state) {
    try {
        // replacement_ is used unchecked, and it is dropped after a commit, so each save needs its
        // own prepareSave.
        replacement_->commit(encodeBagState(state));
    } catch (const BagFileError& failure) {
        throw error(failure.what());
    }
    replacement_.reset();
}

void Bag::remove() {
    try {
        removeDurably(file_);
    } catch (const BagFileError& failure) {
        throw error(failure.what());
    }
}

BagError Bag::error(const std::string& what) const {
    return BagError("bag '" + name_ + "': " + what);
}
