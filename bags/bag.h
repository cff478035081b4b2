#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bags/bag_files.h"
#include "bags/bag_state.h"

// One bag of vql's state folder: the file bags/NAME.bag, its lock bags/NAME.lock and the new
// file bags/NAME.new that replaces it.

// The most bytes a bag's name may have.
constexpr std::size_t bagNameLimit = 64;

// Why name cannot be a bag's, or empty when it can: a name is 1 to bagNameLimit letters,
// digits, '-', '_' and '.', not starting with '.', without "..", and not a Windows device's
// (CON, NUL, COM1, ... before any '.', in any case), so that a bag means one file on every
// system.
std::string bagNameProblem(std::string_view name);

// Test seam: the state folder of every bag opened from now on, in place of the one the
// environment names (stateFolder()); an empty path for that one again.
void useStateFolder(std::filesystem::path folder);

// Thrown when a bag cannot be used: its folder or files fail, or its file is refused. what()
// is the whole complaint, starting "bag 'NAME': ".
class BagError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A bag, locked against every other vql from construction to destruction.
class Bag {
  public:
    // Makes the state folder's bags/ where it is missing and takes the bag's lock, waiting
    // for another vql that holds it. The name must have passed bagNameProblem. Throws
    // BagError.
    explicit Bag(std::string_view name);
    ~Bag();
    Bag(const Bag&) = delete;
    Bag& operator=(const Bag&) = delete;

    // The bag's state as its file holds it; a fresh bag (round 1, nothing given) when it has
    // none. Throws BagError for a file that is damaged, foreign or of a later format, which
    // stays as it is.
    BagState load() const;
    // Makes the new file at once, so that a folder that takes no file is refused before
    // anything is drawn or printed. Throws BagError.
    void prepareSave();
    // Puts state in the file's place durably, after prepareSave. Throws BagError, leaving the
    // file as it was.
    void save(const BagState& state);
    // Removes the bag's file, whatever it holds; throws BagError.
    void remove();

  private:
    BagError error(const std::string& what) const;

    std::string name_;
    std::filesystem::path file_;
    std::unique_ptr<FileLock> lock_;
    std::unique_ptr<DurableReplacement> replacement_;
};
