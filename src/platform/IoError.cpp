#include "platform/IoError.h"

#include <cerrno>

namespace quillory::platform {

std::string_view name(IoError error) {
    switch (error) {
    case IoError::notFound: return "notFound";
    case IoError::permissionDenied: return "permissionDenied";
    case IoError::alreadyExists: return "alreadyExists";
    case IoError::notADirectory: return "notADirectory";
    case IoError::isADirectory: return "isADirectory";
    case IoError::notEmpty: return "notEmpty";
    case IoError::noSpace: return "noSpace";
    case IoError::crossDevice: return "crossDevice";
    case IoError::invalidArgument: return "invalidArgument";
    case IoError::ioFailure: return "ioFailure";
    case IoError::locked: return "locked";
    case IoError::notARegularFile: return "notARegularFile";
    case IoError::tooLarge: return "tooLarge";
    case IoError::other: return "other";
    }
    return "unknown";
}

std::string_view description(IoError error) {
    switch (error) {
    case IoError::notFound: return "no such file or folder";
    case IoError::permissionDenied: return "permission denied";
    case IoError::alreadyExists: return "it already exists";
    case IoError::notADirectory: return "a file stands where a folder should be";
    case IoError::isADirectory: return "it is a folder";
    case IoError::notEmpty: return "the folder is not empty";
    case IoError::noSpace: return "no space left on the disk";
    case IoError::crossDevice: return "it would have to move to another disk";
    case IoError::invalidArgument: return "the name is not valid there";
    case IoError::ioFailure: return "the disk reported an error";
    case IoError::locked: return "another program holds it";
    case IoError::notARegularFile: return "it is not a regular file";
    case IoError::tooLarge: return "it is larger than 1 GiB, the most Quillory reads";
    case IoError::other: return "the system refused";
    }
    return "the system refused";
}

IoError ioErrorFromErrno(int code) {
    switch (code) {
    case ENOENT: return IoError::notFound;
    case EACCES:
    case EPERM:
    case EROFS: return IoError::permissionDenied;
    case EEXIST: return IoError::alreadyExists;
    case ENOTDIR: return IoError::notADirectory;
    case EISDIR: return IoError::isADirectory;
    case ENOTEMPTY: return IoError::notEmpty;
    case ENOSPC:
    case EDQUOT: return IoError::noSpace;
    case EXDEV: return IoError::crossDevice;
    case EINVAL:
    case ENAMETOOLONG: return IoError::invalidArgument;
    case EIO: return IoError::ioFailure;
    default: return IoError::other;
    }
}

} // namespace quillory::platform
