// Replacing a file whole: through symbolic links, keeping permissions, and
// never leaving a temporary file behind.

#include "engine/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The zero byte and 0xFF show up code that would treat the contents as text or stop at a
// terminator.
const Bytes newContents{'n', 'e', 'w', 0, 0xFF};

// Sets the mode with chmod, which ignores the umask; under 027 a file created with 0664 would end
// as 0640. The stream is a temporary, so the file is closed before its mode changes.
void writePlain(const fs::path &path, mode_t mode)
{
    std::ofstream(path, std::ios::binary) << "old";
    ::chmod(path.c_str(), mode);
}

Bytes read(const fs::path &path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Looks at the path itself without following a link. If lstat fails, the zeroed status gives 0, a
// mode no case expects; the mask drops the file type bits.
mode_t permissions(const fs::path &path)
{
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

// Every entry below `folder`: links with their target text, other entries
// with an empty one.
std::map<std::string, std::string> entries(const fs::path &folder)
{
    // The iterator does not descend into linked folders, and a leftover temporary file would
    // appear as an extra key.
    std::map<std::string, std::string> found;
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        const auto name = entry.path().lexically_relative(folder).string();
        found[name] = entry.is_symlink() ? fs::read_symlink(entry.path()).string() : "";
    }
    return found;
}

// A layout of files and links, the path written to, the file that must
// receive the contents and the permissions it must end with (the umask is
// 027 while the tests run).
struct LinkCase {
    // Goes into the folder's path and the test's name, so it is limited to letters, digits and
    // underscores.
    const char *name;
    std::function<void(const fs::path &folder)> make;
    const char *written;
    const char *target;
    mode_t mode;
};

void PrintTo(const LinkCase &c, std::ostream *out)
{
    *out << c.name;
}

// Gives each case its own empty folder, named by process and case, and a fixed umask of 027 so
// that the modes of new files can be predicted.
class AtomicWrite : public ::testing::TestWithParam<LinkCase> {
protected:
    AtomicWrite()
        : folder(fs::temp_directory_path() /
                 ("norvane-atomic-" + std::to_string(::getpid()) + "-" + GetParam().name))
        , previousMask(::umask(027))
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~AtomicWrite() override
    {
        ::umask(previousMask);
        fs::remove_all(folder);
    }

    const fs::path folder;
    // The umask belongs to the whole process, so the destructor puts this value back for the tests
    // that follow.
    const mode_t previousMask;
};

TEST_P(AtomicWrite, ReplacesTheFileTheLinksLeadTo)
{
    GetParam().make(folder);
    // Taken before the write, so a link replaced by a file, or an additional file, makes the
    // comparison fail. The emplace below leaves an entry that exists already as it is.
    auto expected = entries(folder);
    expected.emplace(GetParam().target, ""); // when the write creates it

    const auto failure = engine::writeFileAtomically(folder / GetParam().written, newContents);

    ASSERT_FALSE(failure) << *failure;
    EXPECT_EQ(entries(folder), expected) << "links stay links; no temporary file is left";
    EXPECT_EQ(read(folder / GetParam().target), newContents);
    EXPECT_EQ(permissions(folder / GetParam().target), GetParam().mode);
}

// A file created by the write gets 0666 less the umask 027, which is 0640. An existing file keeps
// its mode, including bits the umask would remove, as in 0664 and 0604.
INSTANTIATE_TEST_SUITE_P(
    Layouts, AtomicWrite,
    ::testing::Values(
        LinkCase{"new_file", [](const fs::path &) {}, "a.tuner", "a.tuner", 0640},
        LinkCase{"private_file", [](const fs::path &f) { writePlain(f / "a.tuner", 0600); },
                 "a.tuner", "a.tuner", 0600},
        LinkCase{"shared_file", [](const fs::path &f) { writePlain(f / "a.tuner", 0664); },
                 "a.tuner", "a.tuner", 0664},
        LinkCase{"absolute_link",
                 [](const fs::path &f) {
                     fs::create_directory(f / "real");
                     writePlain(f / "real" / "x.tuner", 0600);
                     fs::create_symlink(f / "real" / "x.tuner", f / "link.tuner");
                 },
                 "link.tuner", "real/x.tuner", 0600},
        LinkCase{"chain_of_relative_links",
                 [](const fs::path &f) {
                     fs::create_directories(f / "presets" / "old");
                     fs::create_directory(f / "store");
                     writePlain(f / "store" / "c.tuner", 0604);
                     fs::create_symlink("b.tuner", f / "presets" / "a.tuner");
                     // Resolves from the folder holding the link: presets/old, back up to presets,
                     // up again to the test folder, then store/c.tuner. The folder old has to
                     // exist for that walk to succeed.
                     fs::create_symlink("old/../../store/c.tuner", f / "presets" / "b.tuner");
                 },
                 "presets/a.tuner", "store/c.tuner", 0604},
        LinkCase{"dangling_link",
                 [](const fs::path &f) {
                     fs::create_directory(f / "sub");
                     fs::create_symlink("../missing.tuner", f / "sub" / "a.tuner");
                 },
                 "sub/a.tuner", "missing.tuner", 0640}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(AtomicWriteFailure, LinkLoopIsRefusedAndNothingIsWritten)
{
    const fs::path folder =
        fs::temp_directory_path() / ("norvane-atomic-loop-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::create_symlink("b", folder / "a");
    fs::create_symlink("a", folder / "b");

    const auto failure = engine::writeFileAtomically(folder / "a", newContents);

    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "too many levels of symbolic links");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    fs::remove_all(folder);
}

// A pipe or a device at the path stays what it is: only a regular file is replaced.
TEST(AtomicWriteFailure, OnlyARegularFileIsReplaced)
{
    const fs::path folder =
        fs::temp_directory_path() / ("norvane-atomic-kinds-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Opening a pipe for writing normally waits for a reader, so a write that skipped the kind
    // check could hang here.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    fs::create_symlink("pipe", folder / "to-pipe");
    fs::create_directories(folder / "folder");

    for (const fs::path &target :
         {folder / "pipe", folder / "to-pipe", folder / "folder", fs::path("/dev/null")}) {
        const auto failure = engine::writeFileAtomically(target, newContents);
        ASSERT_TRUE(failure) << target;
        EXPECT_NE(failure->find("is not a regular file"), std::string::npos) << *failure;
    }
    EXPECT_TRUE(fs::is_fifo(folder / "pipe"));
    // Run by an administrator, a rename over /dev/null would replace the device for the whole
    // system.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
    fs::remove_all(folder);
}

// A file its owner made read-only is refused and kept, although the folder would allow the
// rename. Run as an ordinary user: an administrator may write any file, so a child process
// gives up that right first.
TEST(AtomicWriteFailure, ReadOnlyFileIsRefusedAndKept)
{
    const fs::path folder =
        fs::temp_directory_path() / ("norvane-atomic-readonly-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    constexpr uid_t nobody = 65534;
    const bool administrator = ::geteuid() == 0;
    if (administrator) {
        // The child runs as this user and needs the right to create files in the folder; without
        // it the refusal would prove nothing about the preset's own mode.
        ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
    }

    // Giving up administrator rights cannot be undone, so it happens in a child that reports
    // through its exit status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        if (administrator && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(3);
        const fs::path preset = folder / "car.tuner";
        writePlain(preset, 0444);
        const auto failure = engine::writeFileAtomically(preset, newContents);
        const bool refused = failure && failure->find("cannot write the file") == 0;
        const bool kept =
            read(preset) == Bytes{'o', 'l', 'd'} && permissions(preset) == 0444 &&
            std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == 1;
        ::_exit(refused ? (kept ? 0 : 2) : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replaced, 2: refused but changed, 3: no ordinary user";
    fs::remove_all(folder);
}

} // namespace
