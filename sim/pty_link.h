#pragma once
// The meter's end of the cable: a pseudo-terminal whose other end the monitor
// opens through a symbolic link.
#include <cstdint>
#include <string>
#include <vector>

namespace vx::sim {

class PtyLink {
public:
    PtyLink() = default;
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;
    ~PtyLink() { close(); }

    // False with the system's reason; an existing symbolic link at linkPath is replaced.
    bool open(const std::string& linkPath, std::string& error);
    int fd() const { return master_; }
    const std::string& deviceName() const { return device_; }
    // Bytes from the monitor: 0 when none wait, negative on failure.
    long read(uint8_t* bytes, size_t size);
    // What the terminal cannot take now is lost, as with a meter nobody listens to.
    void write(const std::vector<uint8_t>& bytes);
    // The cable is pulled: both ends close and the link goes.
    void close();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string device_;
    std::string link_;
};

}  // namespace vx::sim
