#pragma once

#include <string_view>

namespace quillory::platform {

enum class IoError {
    notFound,         // the file, or a folder on its path, does not exist
    permissionDenied,
    alreadyExists,
    notADirectory,
    isADirectory,
    notEmpty,
    noSpace,          // the disk or the quota is full
    crossDevice,      // a move that would have to copy between file systems
    invalidArgument,
    ioFailure,        // the device reported an error, or a write came up short
    locked,           // someone else holds the lock
    notARegularFile,  // a pipe, a device or a socket where a file's contents were to be read
    tooLarge,         // more than a read takes (`maximumReadSize`)
    other,
};

std::string_view name(IoError error);
// What a person reads: "permission denied", "no space left on the disk".
std::string_view description(IoError error);
// Maps an errno value; anything without a kind of its own becomes `other`.
IoError ioErrorFromErrno(int code);

} // namespace quillory::platform
