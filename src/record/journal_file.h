#pragma once
// A journal open in this program: the samples of a run's current file, kept
// on disk as they are stored until the file is written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vx {

class JournalFile {
public:
    // Closing lets go of the journal; it stays on disk.
    virtual ~JournalFile() = default;
    virtual const std::string& path() const = 0;
    // One write to the system, not waiting for the disk; false and the reason otherwise.
    virtual bool append(std::string_view bytes, std::string& error) = 0;
    // Waits until what was appended is on the disk.
    virtual bool sync(std::string& error) = 0;
    // Takes the journal out of the folder; its data file is safely written.
    virtual bool remove(std::string& error) = 0;
    // Its first `most` bytes, and its size in all.
    virtual bool readStart(std::size_t most, std::string& bytes, std::uint64_t& size, std::string& error) = 0;
    // Gives it the new name, never over another file: false, with the
    // error empty, when the name is taken.
    virtual bool rename(const std::string& path, std::string& error) = 0;
};

}  // namespace vx
