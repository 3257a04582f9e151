#pragma once
// Reads the font configuration on a thread of its own while the toolkit
// starts. The window's first text would otherwise wait for it: parsing the
// system's font configuration is the largest single step between the
// program's start and its window shown.
#include <thread>

namespace vx {

class FontWarmup {
public:
    FontWarmup();
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

    // Before the first text is measured: were the toolkit to start the
    // configuration itself meanwhile, it would read it all a second time.
    void wait();

private:
    std::thread thread_;
};

}  // namespace vx
