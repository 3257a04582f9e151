#pragma once
// The simulated meter as a child process on a pseudo-terminal, for trying the
// monitor without a meter: started on demand, stopped with this object.
#include <string>
#include <sys/types.h>

namespace vx {

class DemoMeter {
public:
    DemoMeter() = default;
    DemoMeter(const DemoMeter&) = delete;
    DemoMeter& operator=(const DemoMeter&) = delete;
    ~DemoMeter();

    // Starts vx350-sim (beside this program's executable, else from PATH) and
    // waits until its port is there. False and the reason when it does not start.
    bool start(std::string& error);
    // The path of the simulated meter's port.
    const std::string& port() const { return link_; }
    void stop();

private:
    std::string folder_;
    std::string link_;
    std::string log_;
    pid_t child_ = -1;
};

}  // namespace vx
