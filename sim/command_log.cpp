/*
 * Turns one received command into a line of text: a time stamp, its bytes in hex, then the key's
 * name or why the bytes were refused.
 */
#include "command_log.h"

#include <cstdio>

#include "link/frame.h"

namespace vx::sim {
namespace {

const char* keyName(uint8_t code) {
    switch (code) {
    case CMD_POWER: return "POWER";
    case CMD_HOLD: return "HOLD";
    case CMD_ZERO: return "ZERO";
    case CMD_MODE: return "MODE";
    case CMD_AUTO_OFF: return "AUTO-OFF";
    default: return "";
    }
}

const char* meaning(const ReceivedCommand& c) {
    using Kind = ReceivedCommand::Kind;
    switch (c.kind) {
    // A Command holds a whole frame, so index 1 exists; a stray has a single byte.
    case Kind::Command: return keyName(c.bytes[1]);
    case Kind::UnknownCode: return "unknown command";
    case Kind::BadCheck: return "bad check byte";
    case Kind::Stray: return "stray byte";
    }
    return "";
}

}  // namespace

std::string commandLogLine(const ReceivedCommand& command) {
    char head[32];
    // 61005 ms splits into 61 and 005, padded so the columns line up.
    std::snprintf(head, sizeof head, "%6lld.%03lld ", static_cast<long long>(command.atMs / 1000),
                  static_cast<long long>(command.atMs % 1000));
    std::string line = head;
    for (uint8_t b : command.bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", b);
        line += hex;
    }
    return line + "  " + meaning(command);
}

}  // namespace vx::sim
