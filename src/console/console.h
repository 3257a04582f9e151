#pragma once
// What a program without a window tells its user.
#include <string_view>

namespace vx {

class Console {
public:
    virtual ~Console() = default;
    // Something went wrong: always told.
    virtual void error(std::string_view line) = 0;
    // What the program does or waits for; left out when the user asked for quiet.
    virtual void note(std::string_view line) = 0;
    // The state of the run, given often; shown as often as it is useful.
    virtual void status(std::string_view line) = 0;
};

}  // namespace vx
