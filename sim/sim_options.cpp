/*
 * Turns the command line into a SimOptions, or into a message saying what was wrong. Options with
 * a number or a moment are looked up in two tables that name the field to fill; the rest are
 * compared one by one. Parser walks the arguments, and its value method takes the argument after
 * an option and hands it to a converter. Rules that involve several options are checked after the
 * walk, so their order does not matter.
 */
#include "sim_options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace vx::sim {
namespace {

bool toDouble(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so an old error would look like a
    // new one.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The number must fill the whole text, so "12x" fails; "inf" and "nan" convert but are refused
    // here.
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

bool toInt(const std::string& text, long min, long max, int& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // The limits are checked while the number is still a long, so the cast below loses nothing as
    // long as the caller's limits fit an int.
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    value = static_cast<int>(v);
    return true;
}

bool toMs(const std::string& text, int64_t& ms) {
    double seconds = 0;
    // The upper bound keeps the product below well inside 64 bits. "2.5" becomes 2500 ms.
    if (!toDouble(text, seconds) || seconds < 0 || seconds > 1e9) return false;
    ms = std::llround(seconds * 1000.0);
    return true;
}

// "VALUE" or "VALUE@SECONDS".
bool toTimed(const std::string& text, long min, long max, TimedFault& fault) {
    auto at = text.find('@');
    if (!toInt(text.substr(0, at), min, max, fault.value)) return false;
    fault.fromMs = 0;
    return at == std::string::npos || toMs(text.substr(at + 1), fault.fromMs);
}

bool toMode(const std::string& text, MeterMode& mode) {
    if (text == "dc1") mode = MeterMode::DcX1;
    else if (text == "dc10") mode = MeterMode::DcX10;
    else if (text == "ac") mode = MeterMode::Ac;
    else return false;
    return true;
}

// Faults that take a number and, after "@", the second they start at.
struct TimedOption {
    const char* name;
    // A pointer to member: the table names the field, and one applies it to the options being
    // filled.
    TimedFault SimOptions::*field;
    // Both limits are allowed values; toInt refuses only what lies outside them.
    long min, max;
    // Completes the "expected ..." message, so it must be kept in step with the limits.
    const char* expected;
};
constexpr TimedOption kTimedOptions[] = {
    {"--error", &SimOptions::errorCode, 1, 255, "an error code 1 to 255"},
    {"--bad-check", &SimOptions::badCheckEvery, 1, 1000000, "a frame interval 1 or more"},
    {"--stray", &SimOptions::strayEvery, 1, 1000000, "a frame interval 1 or more"},
    {"--burst", &SimOptions::burstBytes, 1, 65536, "a byte count 1 to 65536"},
    {"--garbage", &SimOptions::garbageRate, 1, 10000000, "bytes a second, 1 to 10000000"},
};

struct MomentOption {
    const char* name;
    int64_t SimOptions::*field;
};
// A new option that takes just a time needs only a row here, besides its line in the usage text.
constexpr MomentOption kMomentOptions[] = {
    {"--silent-at", &SimOptions::silentAtMs},
    {"--vanish-at", &SimOptions::vanishAtMs},
};

// Lives for one parse and only refers to the caller's arguments, options and message, so these
// must outlive it.
struct Parser {
    const std::vector<std::string>& args;
    SimOptions& o;
    std::string& error;
    // Index of the argument in hand, shared by all and value.
    size_t i = 0;

    // Returns false so that a caller can report and give up in one expression.
    bool fail(const std::string& option, const std::string& expected, const std::string& got) {
        error = option + ": expected " + expected + ", got " + got;
        return false;
    }

    // The argument after the option, converted by convert, or a message saying what it should be.
    template <typename Convert>
    bool value(const std::string& option, const std::string& expected, Convert convert) {
        if (i + 1 >= args.size()) return fail(option, expected, "nothing");
        // Moving i here makes the loop in all skip the value. It is taken even if it starts with a
        // dash, which lets "--value -12.5" work, but also makes "--link --off" use "--off" as the
        // path.
        const std::string& v = args[++i];
        return convert(v) || fail(option, expected, "'" + v + "'");
    }

    bool one(const std::string& a) {
        using Arg = const std::string&;
        for (const auto& t : kTimedOptions)
            if (a == t.name)
                return value(a, std::string(t.expected) + ", optionally @SECONDS",
                             [&](Arg v) { return toTimed(v, t.min, t.max, o.*t.field); });
        for (const auto& m : kMomentOptions)
            if (a == m.name) return value(a, "seconds, 0 or more", [&](Arg v) { return toMs(v, o.*m.field); });
        // The comma stores the text and then yields true, as a converter must report success.
        auto text = [](std::string& out) { return [&out](Arg v) { return out = v, true; }; };
        // The option is set only after the number has converted, so a bad value leaves it unset.
        auto field = [this](Arg v) {
            double mT = 0;
            return toDouble(v, mT) && (o.fixedMilliTesla = mT, true);
        };
        if (a == "--link") return value(a, "a path", text(o.linkPath));
        if (a == "--log") return value(a, "a file name", text(o.logPath));
        if (a == "--mode") return value(a, "dc1, dc10 or ac", [&](Arg v) { return toMode(v, o.mode); });
        if (a == "--value") return value(a, "a field in mT such as -12.5", field);
        // These take no value. Of --on and --off, the later one wins.
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--off") o.startOn = false;
        else if (a == "--on") o.startOn = true;
        else if (a == "--counter") o.counter = true;
        else {
            error = "unknown option '" + a + "' (see --help)";
            return false;
        }
        return true;
    }

    bool all() {
        for (i = 0; i < args.size(); ++i)
            if (!one(args[i])) return false;
        // Help needs no link, so this comes before the checks below. An unknown option next to
        // --help is still an error, as the loop has already ended on it.
        if (o.help) return true;
        if (o.linkPath.empty()) {
            error = "--link PATH is required";
            return false;
        }
        // Tests whether a value was given, not what it is, so "--value 0" conflicts with --counter
        // as well.
        if (o.counter && o.fixedMilliTesla) {
            error = "--value and --counter exclude each other";
            return false;
        }
        return true;
    }
};

}  // namespace

bool parseSimOptions(const std::vector<std::string>& args, SimOptions& options, std::string& error) {
    // Starts from the defaults whatever the caller passed in. After a failure the options read
    // before it remain set, so the result is to be used only on success.
    options = SimOptions{};
    return Parser{args, options, error}.all();
}

// Printed to stdout for --help and to stderr after a bad command line, so it ends with a newline
// of its own.
std::string simUsage() {
    return "usage: vx350-sim --link PATH [options]\n"
           "  --link PATH         make PATH a symbolic link to the meter's pseudo-terminal\n"
           "  --log FILE          write received command frames to FILE (default: stdout)\n"
           "  --off | --on        start switched off, or on and ready (default: on)\n"
           "  --mode M            dc1, dc10 or ac (default: dc1)\n"
           "  --value MT          send this fixed field in mT instead of the moving magnet\n"
           "  --counter           send a sequence number 1, 2, 3, ... as the raw reading\n"
           "  --error CODE[@S]    report meter error CODE (1-255), from S seconds on\n"
           "  --bad-check N[@S]   give every N-th frame a wrong check byte\n"
           "  --stray N[@S]       put a lone 0x02 in front of every N-th frame\n"
           "  --burst BYTES[@S]   send one burst of BYTES bytes of frames at once\n"
           "  --garbage RATE[@S]  send RATE bytes a second that never make a frame, and no frames\n"
           "  --silent-at S       stop sending at S seconds, keep the port open\n"
           "  --vanish-at S       close the pseudo-terminal at S seconds, as a pulled cable\n"
           "  -h, --help          print this help and exit\n";
}

}  // namespace vx::sim
