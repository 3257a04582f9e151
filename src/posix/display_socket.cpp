/*
 * Finds out whether a local X server accepts connections by connecting to its Unix socket and
 * closing the connection at once. The display name is cut down to its number, which gives the
 * socket's path; a name that is not local passes untested.
 */
#include "posix/display_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

namespace vx {
namespace {

// The server's socket, in the abstract namespace (leading NUL) or the file
// system: 0, or the system's error.
int connect_error(const std::string& name, bool abstract) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    std::memcpy(address.sun_path + offset, name.data(), std::min(name.size(), sizeof address.sun_path - 1 - offset));
    // In the abstract namespace every counted byte belongs to the name, so the length must stop at
    // its end and leave out the zeros behind it.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + name.size());
    const int error = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

}  // namespace

bool local_x_display_answers(const std::string& display, std::string& why) {
    std::string rest = display;
    // Keeps the colon: "unix:10.0" becomes ":10.0", from which the number "10" is taken.
    if (rest.starts_with("unix:")) rest = rest.substr(4);
    if (!rest.starts_with(":")) return true;
    const std::string number = rest.substr(1, rest.find('.') == std::string::npos ? std::string::npos : rest.find('.') - 1);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        why = "the display " + display + " is not a display name";
        return false;
    }
    const std::string socket = "/tmp/.X11-unix/X" + number;
    // Either socket is enough. When both fail, the reason given is that of the one in the file
    // system.
    if (connect_error(socket, true) == 0) return true;
    const int error = connect_error(socket, false);
    if (error == 0) return true;
    why = "no X server answers on the display " + display + " (" + socket + ": " + std::strerror(error) + ")";
    return false;
}

}  // namespace vx
