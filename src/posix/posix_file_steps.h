#pragma once
// The steps the data files and their journals share on a POSIX file system.
#include <string>
#include <string_view>

namespace vx {

// "step: the system's words for the error".
std::string system_reason(const char* step, int error);
// Every byte, or false with errno set.
bool write_all(int fd, std::string_view bytes);
// The folder's entries on the disk; false with errno set.
bool sync_directory(const std::string& dir);
std::string directory_of(const std::string& path);
// The folder is there, made when missing; false and the system's words otherwise.
bool make_directory(const std::string& dir, std::string& error);
// Held by this process until the descriptor closes, or the process ends;
// false at once when another process holds it.
bool hold_alone(int fd);

}  // namespace vx
