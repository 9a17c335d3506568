#include "engine/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace engine {
namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows in one path (Linux's MAXSYMLINKS).
constexpr int maxLinkHops = 40;

// The file that `path` leads to: every symbolic link in the last component
// followed, relative targets taken from the link's own folder. A dangling
// link leads to the file it names, which the write then creates.
std::optional<std::string> followLinks(fs::path &path)
{
    for (int hops = 0;; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            return std::nullopt;
        if (hops == maxLinkHops)
            return "too many levels of symbolic links";
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return "cannot follow the link: " + error.message();
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
}

fs::path temporaryBeside(const fs::path &path)
{
    static std::atomic<unsigned> counter{0};
    fs::path temporary = path;
    temporary += ".tmp-" + std::to_string(counter++);
#ifndef _WIN32
    temporary += "-" + std::to_string(::getpid());
#endif
    return temporary;
}

#ifndef _WIN32

std::string lastError()
{
    return std::strerror(errno);
}

// Creates the temporary file with the permissions the result should have:
// those of the file it replaces, or the umask's default for a new one.
int createLike(const fs::path &temporary, const fs::path &target)
{
    struct stat existing {};
    const bool replaces = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666);
    if (fd < 0 || !replaces)
        return fd;
    // Owner and group first: changing them clears set-user-ID bits that the
    // mode below puts back. Only the owner's own groups or a privileged
    // process may change them; otherwise the new file is the writer's.
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
            // Neither: the new file belongs to the writer and its group.
        }
    }
    if (::fchmod(fd, existing.st_mode & 07777) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        errno = error;
        return -1;
    }
    return fd;
}

std::optional<std::string> writeAll(int fd, std::span<const std::uint8_t> bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return "cannot write the file: " +
                   (result == 0 ? std::string("no space") : lastError());
        written += static_cast<std::size_t>(result);
    }
    if (::fsync(fd) != 0)
        return "cannot write the file: " + lastError();
    return std::nullopt;
}

std::optional<std::string> writeTemporary(const fs::path &temporary, const fs::path &target,
                                          std::span<const std::uint8_t> bytes)
{
    const int fd = createLike(temporary, target);
    if (fd < 0)
        return "cannot create the file: " + lastError();
    auto failure = writeAll(fd, bytes);
    if (::close(fd) != 0 && !failure)
        failure = "cannot write the file: " + lastError();
    if (failure)
        ::unlink(temporary.c_str());
    return failure;
}

// Makes the rename itself durable; a folder that cannot be synced (some
// file systems refuse) leaves the rename in place all the same.
void syncFolder(const fs::path &file)
{
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

#else

std::optional<std::string> writeTemporary(const fs::path &temporary, const fs::path &,
                                          std::span<const std::uint8_t> bytes)
{
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file)
        return "cannot create the file";
    file.write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return "cannot write the file";
    }
    return std::nullopt;
}

void syncFolder(const fs::path &) {}

#endif

} // namespace

std::optional<std::string> writeFileAtomically(const fs::path &path,
                                               std::span<const std::uint8_t> bytes)
{
    fs::path target = path;
    if (auto failure = followLinks(target))
        return failure;
    // Only a regular file is replaced: the rename would turn a pipe or a device into one.
    std::error_code statusError;
    const auto status = fs::status(target, statusError);
    if (fs::exists(status) && !fs::is_regular_file(status))
        return std::string("is not a regular file (a folder, a pipe or a device is not replaced)");
#ifndef _WIN32
    // The rename needs only the folder's permission; a file its user may not write is
    // refused all the same, as writing into it would be.
    if (fs::exists(status) && ::access(target.c_str(), W_OK) != 0)
        return "cannot write the file: " + lastError();
#endif
    const fs::path temporary = temporaryBeside(target);
    if (auto failure = writeTemporary(temporary, target, bytes))
        return failure;
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return "cannot replace the file: " + error.message();
    }
    syncFolder(target);
    return std::nullopt;
}

} // namespace engine
