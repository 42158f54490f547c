// formtool's file plumbing in a scratch folder: the mode a written file gets (from the umask, or
// kept from the file it replaces), writes through links and to devices, links that go round,
// inputs that are no regular file refused without waiting, bounded reads.
#include "tools/file_io.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/scratch_dir.h"

namespace
{

// The umask belongs to the whole process, so each test starts from 022 and the earlier mask comes
// back afterwards, even when an assertion ends a test while another mask is set.
class FileIo : public ::testing::Test
{
  protected:
    void SetUp() override { old_mask = umask(022); }
    void TearDown() override { umask(old_mask); }
    std::string path(const char *name) const { return scratch.file(name); }
    static std::string contents(const std::string &file)
    {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Masks with 07777 rather than 0777 so that a leftover set-user-ID bit shows up. stat follows
    // links, so this is the mode of the file behind one.
    static mode_t mode_of(const std::string &file)
    {
        struct stat st = {};
        EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
        return st.st_mode & 07777;
    }
    ScratchDir scratch;
    // Initialised from scratch, so it must stay declared after it.
    const std::string dir = scratch.path();
    mode_t old_mask = 022;
};

TEST_F(FileIo, AWrittenFileTakesTheUmaskOrKeepsTheModeOfTheFileItReplaces)
{
    struct Row {
        const char *name;
        mode_t mask;
        mode_t existing; // 0: no file yet
        bool through_link;
        mode_t expected;
    };
    // A new file gets 0666 less the mask: 0666 without 027 is 0640. An existing file keeps its
    // mode whatever the mask, as 0640 does under 077. The 0444 row must succeed too, although an
    // ordinary user could not open that file for writing.
    const Row rows[] = {
        {"new, umask 022", 022, 0, false, 0644},
        {"new, umask 077", 077, 0, false, 0600},
        {"new, umask 002", 002, 0, false, 0664},
        {"existing 0600, umask 022", 022, 0600, false, 0600},
        {"existing 0640, umask 077", 077, 0640, false, 0640},
        {"existing 0444", 022, 0444, false, 0444},
        {"existing 04755: set-user-ID dropped", 022, 04755, false, 0755},
        {"existing 0600 through a link", 022, 0600, true, 0600},
        {"new through a dangling link, umask 027", 027, 0, true, 0640},
    };
    int n = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A separate name for each row keeps one row's file and mode out of the next.
        const std::string file = dir + "/out" + std::to_string(++n) + ".CFO";
        if (row.existing != 0) {
            std::ofstream(file) << "old";
            // Set with chmod because the mode of a file just created depends on the umask.
            ASSERT_EQ(chmod(file.c_str(), row.existing), 0);
        }
        std::string written = file;
        if (row.through_link) {
            written = file + ".link";
            // Where the row has no existing file, the link points at a name that is not there yet,
            // and the write has to create it.
            ASSERT_EQ(symlink(file.c_str(), written.c_str()), 0);
        }
        // The row's mask applies to the write alone.
        umask(row.mask);
        ASSERT_TRUE(file_io_write(written, "new bytes")) << std::strerror(errno);
        umask(022);
        EXPECT_EQ(contents(file), "new bytes");
        EXPECT_EQ(mode_of(file), row.expected) << std::oct << mode_of(file);
        if (row.through_link) {
            struct stat st = {};
            // lstat looks at the link itself, where stat would report the file it points to.
            ASSERT_EQ(lstat(written.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
        }
    }
}

TEST_F(FileIo, WritesGoInPlaceToADeviceAndFailWithoutAFolder)
{
    EXPECT_TRUE(file_io_write("/dev/null", "bytes"));
    // Replacing the path with a new file would turn the device into a regular file, so it must
    // still be a character device after the write.
    struct stat st = {};
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    errno = 0;
    EXPECT_FALSE(file_io_write(path("no/such/folder.CFO"), "bytes"));
    EXPECT_EQ(errno, ENOENT);

    // A failed replace leaves the old file and no temporary file beside it.
    const std::string file = path("kept.CFO");
    std::ofstream(file) << "old";
    // Without write permission on the folder no file can be created or renamed in it, though the
    // file itself remains writable to its owner.
    ASSERT_EQ(chmod(dir.c_str(), 0500), 0);
    // The result is kept for later, because the folder must get its permissions back before a
    // check can end the test; the scratch folder could not be emptied otherwise.
    bool refused = !file_io_write(file, "new");
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
    if (geteuid() != 0) { // root writes into a read-only folder
        EXPECT_TRUE(refused);
        EXPECT_EQ(contents(file), "old");
    }
    // grep ends with 0 when a name matches, so a result other than 0 means no temporary file. The
    // -A option lists names that start with a dot as well.
    std::string left = "ls -A '" + dir + "' | grep -c tmp >/dev/null";
    EXPECT_NE(std::system(left.c_str()), 0) << "a temporary file was left";
}

TEST_F(FileIo, LinksAreFollowedAndALoopIsRefused)
{
    // The targets are relative and count from the link's own folder, not the current one. The last
    // target does not exist, and following the links still succeeds with its path.
    ASSERT_EQ(symlink("b", path("a").c_str()), 0);
    ASSERT_EQ(symlink("target.CFO", path("b").c_str()), 0);
    std::string followed = path("a");
    ASSERT_TRUE(file_io_follow_links(&followed));
    EXPECT_EQ(followed, path("target.CFO"));

    // Two links that point at each other never reach a file; following them must end with ELOOP,
    // and a write through them must fail too.
    ASSERT_EQ(symlink("loop2", path("loop1").c_str()), 0);
    ASSERT_EQ(symlink("loop1", path("loop2").c_str()), 0);
    std::string looped = path("loop1");
    errno = 0;
    EXPECT_FALSE(file_io_follow_links(&looped));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(file_io_write(path("loop1"), "bytes"));
}

TEST_F(FileIo, InputsOtherThanRegularFilesAreRefusedWithoutWaiting)
{
    // A plain open of a FIFO for reading waits until some process opens it for writing. None does
    // here, so a waiting open would hang the test.
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    struct Row {
        std::string name;
        const char *problem; // the start of it
    };
    const Row rows[] = {
        {path("fifo"), "not a regular file"}, // no writer: opening it must not wait
        {dir, "not a regular file"},
        {"/dev/null", "not a regular file"},
        {path("missing"), "cannot open: No such file or directory"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::string problem;
        EXPECT_EQ(file_io_open_input(row.name, &problem), -1);
        EXPECT_EQ(problem, row.problem);
        std::string text;
        EXPECT_FALSE(file_io_read(row.name, 10, &text, &problem));
        EXPECT_EQ(problem, row.problem);
    }
}

TEST_F(FileIo, AReadStopsOneBytePastItsBound)
{
    std::ofstream(path("source.toml")) << std::string(100, 'x');
    std::string text, problem;
    // A file longer than the bound is still a successful read. The extra byte tells the caller so:
    // 11 bytes for a bound of 10 mean there is more, while the 100 bytes read below with a bound
    // of 100 are the whole file.
    ASSERT_TRUE(file_io_read(path("source.toml"), 10, &text, &problem));
    EXPECT_EQ(text, std::string(11, 'x'));
    ASSERT_TRUE(file_io_read(path("source.toml"), 100, &text, &problem));
    EXPECT_EQ(text.size(), 100u);
}

} // namespace
